// What the graphics primitives (TText, TLine, TBox, TPave, ...) share: drawing into the
// current pad, and the C++ text of their SavePrimitive.
#ifndef ROOTLITE_GPAD_PRIMITIVE_H
#define ROOTLITE_GPAD_PRIMITIVE_H

#include <iosfwd>
#include <string>

class TObject;
class TAttFill;
class TAttLine;
class TAttMarker;
class TAttText;

namespace rootlite {

// Appends obj to the current pad (gPad) with the draw option, making the default
// canvas when there is none, as ROOT's TObject::AppendPad. False when no pad could be made.
bool AppendPad(TObject* obj, const char* option);
// Draws a copy made by `new` that the pad owns (kCanDelete), as ROOT's DrawLine and the like.
void AppendOwnedCopy(TObject* copy, const char* option);

// A C++ string literal of s.
std::string CxxQuote(const std::string& s);
// A number as C++ source that reads back the same double.
std::string CxxNumber(double v);
// The statements setting the attributes that differ from the defaults given.
void SaveLineAttributes(std::ostream& out, const char* var, const TAttLine& a, int color, int style, int width);
void SaveFillAttributes(std::ostream& out, const char* var, const TAttFill& a, int color, int style);
void SaveMarkerAttributes(std::ostream& out, const char* var, const TAttMarker& a, int color, int style, float size);
void SaveTextAttributes(std::ostream& out, const char* var, const TAttText& a, int align, float angle, int color,
                        int font, float size);
// A colour as C++: its index, or TColor::GetColor("#rrggbb") for a user colour, so that
// the macro defines it again.
std::string CxxColor(int color);

// Writes the statements that make obj again and draw it with `option` into the current
// pad (SavePrimitive of the graphics classes; histograms with their bins and fitted
// functions). False, with a warning, for a class that cannot be written so.
bool SaveObject(std::ostream& out, TObject* obj, const char* option);

}  // namespace rootlite

#endif
