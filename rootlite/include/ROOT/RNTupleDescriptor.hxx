// ROOT::RNTupleDescriptor and ROOT::RFieldDescriptor: an RNTuple's schema and layout as stored.
#ifndef ROOT_RNTupleDescriptor
#define ROOT_RNTupleDescriptor

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ROOT/RNTupleUtil.hxx"

namespace ROOT {

class RNTupleReader;

class RFieldDescriptor {
 public:
  DescriptorId_t GetId() const { return fId; }
  // The parent's id; a top-level field's is the field zero's (RNTupleDescriptor::GetFieldZeroId).
  DescriptorId_t GetParentId() const { return fParentId; }
  DescriptorId_t GetProjectionSourceId() const { return fProjectionSourceId; }
  bool IsProjectedField() const { return fProjectionSourceId != kInvalidDescriptorId; }
  std::uint32_t GetFieldVersion() const { return fFieldVersion; }
  std::uint32_t GetTypeVersion() const { return fTypeVersion; }
  const std::string& GetFieldName() const { return fFieldName; }
  const std::string& GetFieldDescription() const { return fFieldDescription; }
  const std::string& GetTypeName() const { return fTypeName; }
  const std::string& GetTypeAlias() const { return fTypeAlias; }
  std::uint64_t GetNRepetitions() const { return fNRepetitions; }
  ENTupleStructure GetStructure() const { return fStructure; }
  // The subfields' ids, in schema order.
  const std::vector<DescriptorId_t>& GetLinkIds() const { return fLinkIds; }
  const std::vector<DescriptorId_t>& GetLogicalColumnIds() const { return fColumnIds; }

 private:
  friend class RNTupleReader;
  DescriptorId_t fId = kInvalidDescriptorId, fParentId = kInvalidDescriptorId, fProjectionSourceId = kInvalidDescriptorId;
  std::uint32_t fFieldVersion = 0, fTypeVersion = 0;
  std::string fFieldName, fFieldDescription, fTypeName, fTypeAlias;
  std::uint64_t fNRepetitions = 0;
  ENTupleStructure fStructure = ENTupleStructure::kUnknown;
  std::vector<DescriptorId_t> fLinkIds, fColumnIds;
};

class RNTupleDescriptor {
 public:
  const std::string& GetName() const { return fName; }
  const std::string& GetDescription() const { return fDescription; }
  NTupleSize_t GetNEntries() const { return fNEntries; }
  // Stored fields, without the field zero (the root of the schema, which is not stored).
  std::size_t GetNFields() const { return fFields.size(); }
  std::size_t GetNPhysicalColumns() const { return fNPhysicalColumns; }
  std::size_t GetNClusters() const { return fNClusters; }
  std::size_t GetNClusterGroups() const { return fNClusterGroups; }
  DescriptorId_t GetFieldZeroId() const { return fFields.size(); }
  // The field of id `fieldId` (0 .. GetNFields()-1, in schema order); RException if none.
  const RFieldDescriptor& GetFieldDescriptor(DescriptorId_t fieldId) const;
  // The top-level fields (children of the field zero), in schema order.
  std::vector<const RFieldDescriptor*> GetTopLevelFields() const;
  // The id of the field `fieldName` under `parentId` (default: top level), or kInvalidDescriptorId.
  DescriptorId_t FindFieldId(std::string_view fieldName, DescriptorId_t parentId) const;
  DescriptorId_t FindFieldId(std::string_view fieldName) const { return FindFieldId(fieldName, GetFieldZeroId()); }
  // "rec.inner.x" for a sub-field.
  std::string GetQualifiedFieldName(DescriptorId_t fieldId) const;

 private:
  friend class RNTupleReader;
  std::string fName, fDescription;
  NTupleSize_t fNEntries = 0;
  std::vector<RFieldDescriptor> fFields;
  std::size_t fNPhysicalColumns = 0, fNClusters = 0, fNClusterGroups = 0;
};

}  // namespace ROOT

#endif
