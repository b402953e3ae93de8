// At the prompt, after loading stripview.so: the CMS reader's tree drawn and
// scanned as at ROOT's prompt.
#include <gtest/gtest.h>

#include <string>

#include "CMSFiles.h"
#include "Testing.h"

using namespace cmstest;

TEST(DrawPrompt, ReaderTreeDrawnAndScanned) {
  testing_rl::ScratchDir dir("draw_prompt");
  WriteCMSFile(dir / kDefaultFile, 20);  // entry i, channel c: 1000 i + c
  testing_rl::WriteFile(dir / "script.txt",
                        ".L " STRIPVIEW_SO "\n"
                        "CMS r;\n"
                        "r.fChain->Draw(\"cmsData[100]\")\n"
                        "auto* ht = (TH1*)gPad->GetListOfPrimitives()->FindObject(\"htemp\"); ht->GetEntries()\n"
                        "ht->GetMean()\n"
                        "r.fChain->Draw(\"cmsData>>h(100,0,60000)\", \"Entry$<10\", \"goff\")\n"
                        "auto* h = (TH1*)gDirectory->Get(\"h\"); h->GetEntries()\n"
                        "h->GetBinContent(1) + h->GetBinContent(17)\n"
                        "r.fChain->Scan(\"cmsData[0]:cmsData[1]\", \"\", \"\", 3)\n"
                        "r.fChain->GetEntries(\"cmsData[511] > 5000\")\n");
  std::string out, err;
  int status = testing_rl::RunCommand("cd '" + dir.path() + "' && HOME='" + dir.path() + "' '" ROOTLITE_PROMPT
                                      "' -l -b < script.txt",
                                      &out, &err);
  EXPECT_EQ(status, 0) << err;
  // 20 entries of cmsData[100] = 1000 i + 100: mean 9600
  // h: entries 0..9 of all 512 channels; bin 1 [0, 600) holds entry 0's 512 values, bin 17
  // [9600, 10200) entry 9's 512 values (9000..9511) up to 9599: 9511 < 9600, so none of them
  const std::string want = "(Double_t) 20.000000\n"
                           "(Double_t) 9600.0000\n"
                           "(Long64_t) 5120\n"
                           "(Double_t) 5120.0000\n"
                           "(Double_t) 512.00000\n"
                           "************************************\n"
                           "*    Row   * cmsData[0 * cmsData[1 *\n"
                           "************************************\n"
                           "*        0 *         0 *         1 *\n"
                           "*        1 *      1000 *      1001 *\n"
                           "*        2 *      2000 *      2001 *\n"
                           "************************************\n"
                           "(Long64_t) 3\n"
                           "(Long64_t) 15\n";
  EXPECT_EQ(out, want) << err;
}
