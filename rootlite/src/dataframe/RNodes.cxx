// The nodes of RDataFrame's graph and the columns they see.
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "ROOT/RDF/RCutFlowReport.hxx"
#include "ROOT/RDF/RInterface.hxx"
#include "ROOT/RDF/RLoopManager.hxx"

namespace ROOT {
namespace Detail {
namespace RDF {

// Searches from the newest entry back, so a redefinition hides the older define. If the newest
// entry of that name is an alias, its null define is returned.
RDefineBase* RColumnRegister::FindDefine(const std::string& name) const {
  if (!fEntries) return nullptr;
  for (auto it = fEntries->rbegin(); it != fEntries->rend(); ++it)
    if (it->name == name) return it->define.get();
  return nullptr;
}

// Follows one step: the target is returned as stored and not looked up again. A define, or a name
// that is not registered, comes back unchanged.
std::string RColumnRegister::ResolveAlias(const std::string& name) const {
  if (!fEntries) return name;
  for (auto it = fEntries->rbegin(); it != fEntries->rend(); ++it)
    if (it->name == name) return it->define ? name : it->target;
  return name;
}

bool RColumnRegister::IsAlias(const std::string& name) const {
  if (!fEntries) return false;
  for (auto it = fEntries->rbegin(); it != fEntries->rend(); ++it)
    if (it->name == name) return !it->define;
  return false;
}

// The entries are copied and never changed in place, so nodes that hold the earlier register go on
// seeing the columns they were built with.
RColumnRegister RColumnRegister::WithDefine(std::shared_ptr<RDefineBase> d) const {
  auto v = fEntries ? std::make_shared<std::vector<Entry>>(*fEntries) : std::make_shared<std::vector<Entry>>();
  // Copied first, since d is moved into the entry on the next line.
  const std::string name = d->GetName();
  v->push_back({name, std::move(d), ""});
  RColumnRegister r;
  r.fEntries = std::move(v);
  return r;
}

RColumnRegister RColumnRegister::WithAlias(const std::string& alias, const std::string& column) const {
  auto v = fEntries ? std::make_shared<std::vector<Entry>>(*fEntries) : std::make_shared<std::vector<Entry>>();
  // A null define is what marks an entry as an alias.
  v->push_back({alias, nullptr, column});
  RColumnRegister r;
  r.fEntries = std::move(v);
  return r;
}

ColumnNames_t RColumnRegister::Names() const {
  ColumnNames_t out;
  if (!fEntries) return out;
  for (const auto& e : *fEntries)
    if (std::find(out.begin(), out.end(), e.name) == out.end()) out.push_back(e.name);
  return out;
}

// Fills the slot's readers in the order of the columns, which is how callers index them. Init must
// have made room for the slot, or at() throws. The pointers last for one run, so they are fetched
// again for each.
void RInputs::InitSlot(RLoopManager& lm, unsigned slot, const ColumnNames_t& columns, const RColumnRegister& reg) {
  auto& r = fReaders.at(slot);
  r.clear();
  for (const auto& c : columns) r.push_back(lm.GetReader(slot, c, reg));
}

RFilterBase::RFilterBase(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, std::string name, ColumnNames_t columns,
                         RColumnRegister reg)
    : RNodeBase(lm), fPrev(std::move(prev)), fName(std::move(name)), fColumns(std::move(columns)),
      fRegister(std::move(reg)) {
  // Checked before registering: if this throws, the destructor does not run, and the loop manager
  // would be left with a dangling pointer.
  lm->CheckColumns(fColumns, fRegister);
  lm->Register(this);
}

RFilterBase::~RFilterBase() { fLoopManager->Deregister(this); }

void RFilterBase::InitSlots(unsigned nslots) {
  fInputs.Init(nslots);
  // Counters start from zero in each run, so a report covers the last loop only.
  fState.assign(nslots, {});
}

// The result is kept per slot and entry, so several actions below one filter evaluate and count it
// once.
bool RFilterBase::CheckFilters(unsigned slot, Long64_t entry) {
  State& s = fState[slot].value;
  if (s.lastEntry != entry) {
    s.lastEntry = entry;
    // An entry stopped upstream adds to neither counter. If 60 of 100 entries arrive and 45 pass,
    // this filter has 45 accepted and 15 rejected.
    if (fPrev && !fPrev->CheckFilters(slot, entry)) {
      s.lastResult = false;
    } else {
      s.lastResult = Evaluate(slot, entry);
      ++(s.lastResult ? s.accepted : s.rejected);
    }
  }
  return s.lastResult;
}

void RFilterBase::AddFilterReport(ROOT::RDF::RCutFlowReport& report) const {
  // Going upstream first lists the cuts in the order they are applied.
  if (fPrev) fPrev->AddFilterReport(report);
  if (HasName()) report.AddCut({fName, GetAccepted(), GetAccepted() + GetRejected()});
}

// Adds up the slots' own counters, so the sum is meaningful only when no slot is running.
ULong64_t RFilterBase::GetAccepted() const {
  ULong64_t n = 0;
  for (auto& s : fState) n += s.value.accepted;
  return n;
}
ULong64_t RFilterBase::GetRejected() const {
  ULong64_t n = 0;
  for (auto& s : fState) n += s.value.rejected;
  return n;
}

RRange::RRange(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, ULong64_t begin, ULong64_t end, ULong64_t stride)
    : RNodeBase(lm), fPrev(std::move(prev)), fBegin(begin), fEnd(end), fStride(stride) {
  // An end of 0 means no upper limit, so it is left out of the comparison with begin.
  if (stride == 0 || (end != 0 && end < begin))
    throw std::runtime_error("Range: stride must be strictly greater than 0 and end must be greater than begin.");
  lm->Register(this);
}

RRange::~RRange() { fLoopManager->Deregister(this); }

bool RRange::CheckFilters(unsigned slot, Long64_t entry) {
  // One remembered entry is enough because ranges run on a single slot. Without it, a second
  // action would advance the count again.
  if (fLastEntry == entry) return fLastResult;
  fLastEntry = entry;
  fLastResult = false;
  if (fPrev && !fPrev->CheckFilters(slot, entry)) return false;
  // Only entries that passed upstream are numbered. With begin 2, end 8 and stride 3, numbers 2
  // and 5 pass.
  const ULong64_t k = fCount++;
  // k >= fBegin is tested first, since the unsigned k - fBegin would wrap around below it.
  fLastResult = k >= fBegin && (fEnd == 0 || k < fEnd) && (k - fBegin) % fStride == 0;
  return fLastResult;
}

void RRange::AddFilterReport(ROOT::RDF::RCutFlowReport& report) const {
  if (fPrev) fPrev->AddFilterReport(report);
}

// With end 10 this turns true once the tenth entry is counted, so RunTask can stop without reading
// another. A finished range upstream finishes this one too.
bool RRange::Exhausted() const { return (fEnd != 0 && fCount >= fEnd) || (fPrev && fPrev->Exhausted()); }

RDefineBase::RDefineBase(RLoopManager* lm, std::string name, RColumnType type, ColumnNames_t columns,
                         RColumnRegister reg)
    : fLoopManager(lm), fName(std::move(name)), fType(std::move(type)), fColumns(std::move(columns)),
      fRegister(std::move(reg)) {
  lm->CheckColumns(fColumns, fRegister);
  lm->Register(this);
}

RDefineBase::~RDefineBase() { fLoopManager->Deregister(this); }

void RDefineBase::InitSlots(unsigned nslots) {
  fInputs.Init(nslots);
  // -1 means nothing computed yet. The reset keeps a value from the previous run from being taken
  // for the same entry number.
  fLastEntry.assign(nslots, RPerSlot<Long64_t>{-1});
}

RActionBase::RActionBase(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, ColumnNames_t columns, RColumnRegister reg)
    : fLoopManager(lm), fPrev(std::move(prev)), fColumns(std::move(columns)), fRegister(std::move(reg)) {
  // Unlike filters and defines, an action does not register itself; it joins a loop through
  // RLoopManager::Book.
  lm->CheckColumns(fColumns, fRegister);
}

RActionBase::~RActionBase() = default;

void RActionBase::Initialize(unsigned nslots, unsigned) { fInputs.Init(nslots); }

}  // namespace RDF
}  // namespace Detail

namespace Internal {
namespace RDF {

// Given columns must match n exactly, while defaults may be longer: for n = 2, defaults a, b, c
// give a, b.
ColumnNames_t SelectColumns(unsigned n, const ColumnNames_t& given, const ColumnNames_t& defaults) {
  if (!given.empty()) {
    if (given.size() != n)
      throw std::runtime_error("RDataFrame: " + std::to_string(n) + " column" + (n == 1 ? " is" : "s are") +
                               " needed but " + std::to_string(given.size()) + (given.size() == 1 ? " was" : " were") +
                               " given");
    return given;
  }
  // Comes before the test of the defaults, so a callable without arguments needs none.
  if (n == 0) return {};
  if (defaults.size() < n)
    throw std::runtime_error("RDataFrame: " + std::to_string(n) + " column" + (n == 1 ? " is" : "s are") +
                             " needed but " + std::to_string(defaults.size()) + " default column" +
                             (defaults.size() == 1 ? " was" : "s were") + " specified");
  return ColumnNames_t(defaults.begin(), defaults.begin() + n);
}

void CheckNewColumn(const RLoopManager& lm, const RColumnRegister& reg, std::string_view name, bool redefine) {
  const std::string n(name);
  bool valid = !n.empty() && !std::isdigit(static_cast<unsigned char>(n[0]));
  // Dots are accepted as well as identifier characters. The cast matters because isalnum is
  // undefined for negative char values.
  for (char c : n) valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.');
  if (!valid)
    throw std::runtime_error("RDataFrame::Define: cannot define column \"" + n +
                             "\". Not a valid C++ variable name.");
  if (n == "rdfentry_" || n == "rdfslot_")
    throw std::runtime_error("RDataFrame::Define: cannot redefine the column \"" + n + "\" of the loop");
  // A name counts as taken whether it is a define, an alias or a branch; Define needs it free and
  // Redefine needs it taken.
  const bool exists = reg.FindDefine(n) || reg.IsAlias(n) || lm.HasBranch(n);
  if (exists && !redefine)
    throw std::runtime_error("Redefinition of column \"" + n + "\". Use Redefine to force redefinition.");
  if (!exists && redefine)
    throw std::runtime_error("RDataFrame::Redefine: cannot redefine column \"" + n + "\": there is no such column");
  if (redefine && reg.IsAlias(n))
    throw std::runtime_error("RDataFrame::Redefine: cannot redefine the alias \"" + n + "\"");
}

namespace {
template <typename T>
double ReadAs(const void* p, Long64_t i) {
  return static_cast<double>(static_cast<const T*>(p)[i]);
}
}  // namespace

// The type is resolved once, and the returned function can then be called per element without
// another switch. Types not listed are read as double.
RElementReader ElementReaderOf(ENumeric t) {
  switch (t) {
    case ENumeric::kF32: return &ReadAs<float>;
    case ENumeric::kI8: return &ReadAs<signed char>;
    case ENumeric::kU8: return &ReadAs<unsigned char>;
    case ENumeric::kI16: return &ReadAs<short>;
    case ENumeric::kU16: return &ReadAs<unsigned short>;
    case ENumeric::kI32: return &ReadAs<int>;
    case ENumeric::kU32: return &ReadAs<unsigned int>;
    case ENumeric::kI64: return &ReadAs<long long>;
    case ENumeric::kU64: return &ReadAs<unsigned long long>;
    case ENumeric::kBool: return &ReadAs<bool>;
    default: return &ReadAs<double>;
  }
}

}  // namespace RDF
}  // namespace Internal

namespace RDF {

void RCutFlowReport::Print() {
  // Cumulative efficiency is relative to what reached the first cut. If that was 100 and a later
  // cut passes 45 of 60, its cumulative value is 45 %.
  const ULong64_t allEntries = fCutInfos.empty() ? 0ULL : fCutInfos.front().GetAll();
  for (const auto& ci : fCutInfos) {
    const float cumulative = 100.f * float(ci.GetPass()) / float(allEntries);
    std::printf("%-10s: pass=%-10llu all=%-10llu -- eff=%3.2f %% cumulative eff=%3.2f %%\n", ci.GetName().c_str(),
                static_cast<unsigned long long>(ci.GetPass()), static_cast<unsigned long long>(ci.GetAll()),
                ci.GetEff(), cumulative);
  }
  std::fflush(stdout);
}

// Returns the first cut of that name, as a reference into this report. If there is none, the error
// lists the names that can be used.
const TCutInfo& RCutFlowReport::operator[](std::string_view cutName) {
  if (cutName.empty()) throw std::runtime_error("Cannot look for an unnamed cut.");
  for (const auto& ci : fCutInfos)
    if (ci.GetName() == cutName) return ci;
  std::string err = "Cannot find a cut called \"" + std::string(cutName) + "\". Available named cuts are: \n";
  for (const auto& ci : fCutInfos) err += " - " + ci.GetName() + "\n";
  throw std::runtime_error(err);
}

}  // namespace RDF
}  // namespace ROOT
