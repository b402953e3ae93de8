// ROOT's common types and class macros.
#ifndef ROOTLITE_RTYPES_H
#define ROOTLITE_RTYPES_H

#include "RtypesCore.h"
#include "TError.h"
#include "TString.h"

// Class versions are handled by the I/O layer's own tables; these macros exist so
// that headers written for ROOT compile unchanged.
#ifndef ClassDef
#define ClassDef(name, id)
#endif
#ifndef ClassImp
#define ClassImp(name)
#endif

// ROOT's colour indices (kRed + 2 and the like name the shades around each), line
// styles and marker styles.
enum EColor {
  kWhite = 0, kBlack = 1, kGray = 920, kRed = 632, kGreen = 416, kBlue = 600, kYellow = 400, kMagenta = 616,
  kCyan = 432, kOrange = 800, kSpring = 820, kTeal = 840, kAzure = 860, kViolet = 880, kPink = 900
};
enum ELineStyle { kSolid = 1, kDashed, kDotted, kDashDotted };
enum EMarkerStyle {
  kDot = 1, kPlus, kStar, kCircle = 4, kMultiply = 5, kFullDotSmall = 6, kFullDotMedium = 7, kFullDotLarge = 8,
  kFullCircle = 20, kFullSquare = 21, kFullTriangleUp = 22, kFullTriangleDown = 23, kOpenCircle = 24,
  kOpenSquare = 25, kOpenTriangleUp = 26, kOpenDiamond = 27, kOpenCross = 28, kFullStar = 29, kOpenStar = 30,
  kOpenTriangleDown = 32, kFullDiamond = 33, kFullCross = 34, kOpenDiamondCross = 35, kOpenSquareDiagonal = 36,
  kOpenThreeTriangles = 37, kOctagonCross = 38, kFullThreeTriangles = 39, kOpenFourTrianglesX = 40,
  kFullFourTrianglesX = 41, kOpenDoubleDiamond = 42, kFullDoubleDiamond = 43, kOpenFourTrianglesPlus = 44,
  kFullFourTrianglesPlus = 45, kOpenCrossX = 46, kFullCrossX = 47, kFourSquaresX = 48, kFourSquaresPlus = 49
};

#endif
