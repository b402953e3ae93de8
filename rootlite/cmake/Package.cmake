# Installation of rootlite as a library others build on: headers, the module
# libraries with their imported targets (find_package(rootlite)), the
# all-in-one target rootlite::rootlite, rootlite-config and rootlite.pc.
include(CMakePackageConfigHelpers)

get_property(ROOTLITE_MODULES GLOBAL PROPERTY ROOTLITE_MODULES)

add_library(rootlite_all INTERFACE)
add_library(rootlite::rootlite ALIAS rootlite_all)
set_target_properties(rootlite_all PROPERTIES EXPORT_NAME rootlite)
foreach(m ${ROOTLITE_MODULES})
  target_link_libraries(rootlite_all INTERFACE rootlite_${m})
endforeach()
install(TARGETS rootlite_all EXPORT rootliteTargets)

install(DIRECTORY ${ROOTLITE_INCLUDE}/ DESTINATION ${ROOTLITE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" PATTERN "*.hxx")

install(EXPORT rootliteTargets NAMESPACE rootlite:: DESTINATION ${ROOTLITE_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/rootliteConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/rootliteConfig.cmake
  INSTALL_DESTINATION ${ROOTLITE_INSTALL_CMAKEDIR}
  PATH_VARS ROOTLITE_INSTALL_INCLUDEDIR ROOTLITE_INSTALL_LIBDIR ROOTLITE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/rootliteConfigVersion.cmake
  VERSION ${ROOTLITE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/rootliteConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/rootliteConfigVersion.cmake
              ${CMAKE_CURRENT_SOURCE_DIR}/tools/dictgen/RootliteDictionary.cmake
  DESTINATION ${ROOTLITE_INSTALL_CMAKEDIR})

# Link order for rootlite-config and pkg-config: the highest module first.
set(ROOTLITE_LINK_LIBS "")
list(REVERSE ROOTLITE_MODULES)
foreach(m ${ROOTLITE_MODULES})
  string(APPEND ROOTLITE_LINK_LIBS " -lrootlite-${m}")
endforeach()
string(STRIP "${ROOTLITE_LINK_LIBS}" ROOTLITE_LINK_LIBS)
# --libs as root-config's: every library but the drawing module (gpad), which --glibs adds.
string(REPLACE "-lrootlite-gpad" "" ROOTLITE_NONGRAPHICS_LIBS "${ROOTLITE_LINK_LIBS}")
string(REGEX REPLACE "  +" " " ROOTLITE_NONGRAPHICS_LIBS "${ROOTLITE_NONGRAPHICS_LIBS}")
string(STRIP "${ROOTLITE_NONGRAPHICS_LIBS}" ROOTLITE_NONGRAPHICS_LIBS)
# What --features lists and --has-<feature> answers: what this build holds.
set(ROOTLITE_FEATURES "cxx20 zlib lzma lz4 zstd imt fit rntuple gpad treeplayer")
foreach(t rootlite-prompt rootlite-browse rootlite-dictgen hadd)
  if(TARGET ${t})
    string(REPLACE "rootlite-" "" f ${t})
    string(APPEND ROOTLITE_FEATURES " ${f}")
  endif()
endforeach()
set(ROOTLITE_CXX ${CMAKE_CXX_COMPILER})
configure_file(${CMAKE_CURRENT_LIST_DIR}/rootlite-config.in ${CMAKE_CURRENT_BINARY_DIR}/rootlite-config @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/rootlite.pc.in ${CMAKE_CURRENT_BINARY_DIR}/rootlite.pc @ONLY)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/rootlite-config DESTINATION ${ROOTLITE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/rootlite.pc DESTINATION ${ROOTLITE_INSTALL_LIBDIR}/pkgconfig)
