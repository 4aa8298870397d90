// The control words the RTF reader acts on. Every other control word is
// ignored, as the format asks of readers, and an unknown destination marked
// with \* is skipped whole.
#pragma once

#include <cstdint>
#include <string_view>

namespace pladeno::rtf {

enum class Kw : std::uint8_t {
    Unknown,
    // destinations
    Rtf, FontTbl, ColorTbl, Stylesheet, SkipDest, TextDest, Pict, FldInst, Upr, Ud, NonShpPict,
    Shp, ShpInst, ShpRslt, ShapePropName, ListText,
    // characters and breaks
    Par, Sect, Page, Line, Tab, Cell, NestCell, Row, U, Uc, Bin, FootnoteMark,
    Bullet, EmDash, EnDash, LQuote, RQuote, LDblQuote, RDblQuote, EmSpace, EnSpace, QmSpace,
    Zwj, Zwnj, LtrMark, RtlMark,
    // document
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, DefTab,
    // character formatting
    Plain, B, I, Ul, UlNone, UlDotted, UlDashed, UlWave, Strike, Fs, F, Cf, Cb, Highlight,
    Super, Sub, NoSupersub, Up, Dn, Caps, Scaps, V, CharStyle,
    // paragraph formatting
    Pard, ParaStyle, Ql, Qc, Qr, Qj, RtlPar, LtrPar, Li, Ri, Fi, Sb, Sa, Sl, SlMult, Tx, Intbl, Itap,
    // tables
    Trowd, Cellx, ClCbPat, ClMgf, ClMrg, ClVmgf, ClVmrg,
    // font table, colour table, style sheet
    FCharset, Cpg, FRoman, FSwiss, FModern, FScript, FDecor, FTech, Red, Green, Blue, SBasedOn, OtherStyle,
    // pictures
    PngBlip, JpegBlip, DiBitmap, WBitmap, Metafile, PicW, PicH, PicWGoal, PicHGoal,
    PicScaleX, PicScaleY, WbmBitsPixel, WbmWidthBytes,
};

Kw lookupKeyword(std::string_view word);

inline bool isCharFormatting(Kw k) { return k >= Kw::Plain && k <= Kw::CharStyle; }
inline bool isParaFormatting(Kw k) { return k >= Kw::Pard && k <= Kw::Itap; }

} // namespace pladeno::rtf
