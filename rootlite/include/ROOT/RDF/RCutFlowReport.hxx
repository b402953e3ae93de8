// ROOT::RDF::RCutFlowReport: the named filters of an RDataFrame and the entries each
// saw and let pass, as Report() gives them; Print() writes ROOT's cut-flow table.
#ifndef ROOT_RCUTFLOWREPORT
#define ROOT_RCUTFLOWREPORT

#include <string>
#include <string_view>
#include <vector>

#include "RtypesCore.h"

namespace ROOT {
namespace RDF {

class TCutInfo {
 public:
  TCutInfo(std::string name, ULong64_t pass, ULong64_t all) : fName(std::move(name)), fPass(pass), fAll(all) {}
  const std::string& GetName() const { return fName; }
  ULong64_t GetAll() const { return fAll; }
  ULong64_t GetPass() const { return fPass; }
  // The percentage of the entries seen that passed.
  float GetEff() const { return 100.f * (fPass / float(fAll)); }

 private:
  std::string fName;
  ULong64_t fPass;
  ULong64_t fAll;
};

class RCutFlowReport {
 public:
  void AddCut(TCutInfo&& ci) { fCutInfos.emplace_back(std::move(ci)); }
  // One line per named filter: "name : pass=N all=M -- eff=E % cumulative eff=C %".
  void Print();
  // The filter called cutName (throws when there is none).
  const TCutInfo& operator[](std::string_view cutName);
  const TCutInfo& At(std::string_view name) { return operator[](name); }
  std::vector<TCutInfo>::const_iterator begin() const { return fCutInfos.cbegin(); }
  std::vector<TCutInfo>::const_iterator end() const { return fCutInfos.cend(); }
  bool empty() const { return fCutInfos.empty(); }

 private:
  std::vector<TCutInfo> fCutInfos;
};

}  // namespace RDF
}  // namespace ROOT

#endif
