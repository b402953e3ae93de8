# Entry points for a fresh machine:
#   make demo    set up, build, generate a run and join it
#   make check   set up, build and run every test (also under ASan/UBSan), and the
#                tree and I/O tests under ThreadSanitizer
# Other targets: build, test, install PREFIX=P, bench, bench-campaign RUNS=N TRIGGERS=N, fuzz FUZZ_SECONDS=N, clean.

BUILD      ?= build
ASAN_BUILD ?= build-asan
# what `make install` installs: built without the I/O fault hook the test trees compile in
RELEASE_BUILD ?= build-release
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
FUZZ_SECONDS ?= 60
PREFIX     ?= /usr/local

.PHONY: all deps build test check check-asan check-tsan demo bench bench-campaign fuzz install clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROOTLITE_FAULT_INJECTION=ON

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

check-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DROOTLITE_SANITIZE=ON -DROOTLITE_BENCH=OFF -DROOTLITE_JSROOT=OFF -DROOTLITE_FAULT_INJECTION=ON
	@# only the unit tests run here: build them (and what they need), not the tools and integration tests
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target $$(cd $(ASAN_BUILD) && ctest -N -L unit | sed -n 's/^ *Test *#[0-9]*: //p')
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -L unit

# ThreadSanitizer: the tests of the tree and I/O layers, which run the implicit-MT pool
# (the rest of the program is single-threaded), and the three implicit-MT programs end to end.
TSAN_TESTS := test_implicit_mt test_file test_tree test_tree_mt
TSAN_PROGRAMS := beamjoin beamjoin-mkrun rootcp
check-tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROOTLITE_TSAN=ON -DROOTLITE_BENCH=OFF -DROOTLITE_JSROOT=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS) $(TSAN_PROGRAMS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -j $(JOBS) -R '^(test_implicit_mt|test_file|test_tree|test_tree_mt|tsan_programs)$$'

check: test check-asan check-tsan

install: deps
	cmake -S . -B $(RELEASE_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROOTLITE_FAULT_INJECTION=OFF -DROOTLITE_BENCH=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cmake --install $(RELEASE_BUILD) --prefix $(PREFIX)

demo: build
	@bash tools/demo.sh $(BUILD)

bench: build
	@bash bench/run.sh $(BUILD)

# a campaign of RUNS runs of TRIGGERS triggers against one run's time x RUNS / cores
RUNS ?= 100
TRIGGERS ?= 2000000
bench-campaign: build
	@bash bench/campaign_bench.sh $(BUILD) $(RUNS) $(TRIGGERS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROOTLITE_FUZZ=ON -DROOTLITE_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
