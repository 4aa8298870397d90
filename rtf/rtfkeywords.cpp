/*
 * Translates RTF control words into the Kw values that the readers switch on, by exact match in
 * one constant hash table. The translation is many to one: words that are treated alike share a
 * value, and the caller can no longer tell them apart. Destinations fall into those shown as text,
 * those skipped and those with a value of their own. A word that is not listed comes back as
 * Unknown, so the table also sets the limit of what is recognised.
 */
#include "rtf/rtfkeywords.h"

#include <string_view>
#include <unordered_map>

namespace pladeno::rtf {

namespace {

// The map is a local static, so it is built at the first lookup and does not depend on the order
// in which other static objects are set up. C++ guarantees that this happens once, even with
// several threads, and afterwards the map is only read. Its keys are views of string literals,
// which live as long as the program; a key made from a temporary string would dangle.
const std::unordered_map<std::string_view, Kw>& table()
{
    // Sharing a value decides what is lost. Thick, double and word-only underlines (ulth, uldb,
    // ulw) become Ul, so they look like a plain one, and the dash-dot forms become UlDashed. A
    // column break acts as a paragraph end, while a page break keeps its own value. All metafile
    // formats are one kind. To treat such a word differently, give it its own Kw and handle that
    // where the old value is handled. Keys must be unique: a repeated one compiles, but only one
    // of its entries is kept. They are also case-sensitive, as "mmathPr" shows.
    static const std::unordered_map<std::string_view, Kw> words = {
        {"rtf", Kw::Rtf}, {"fonttbl", Kw::FontTbl}, {"colortbl", Kw::ColorTbl},
        {"stylesheet", Kw::Stylesheet}, {"pict", Kw::Pict}, {"fldinst", Kw::FldInst},
        {"upr", Kw::Upr}, {"ud", Kw::Ud}, {"nonshppict", Kw::NonShpPict},
        // Destinations whose content is shown, read as ordinary text; they are
        // listed so that a \* in front of them does not hide them.
        {"field", Kw::TextDest}, {"fldrslt", Kw::TextDest}, {"listtext", Kw::ListText},
        {"pntext", Kw::ListText}, {"shppict", Kw::TextDest}, {"object", Kw::TextDest},
        {"result", Kw::TextDest}, {"shp", Kw::Shp}, {"shpinst", Kw::ShpInst}, {"shprslt", Kw::ShpRslt}, {"sn", Kw::ShapePropName},
        // Destinations whose content is not part of the shown text.
        {"info", Kw::SkipDest}, {"header", Kw::SkipDest}, {"headerl", Kw::SkipDest},
        {"headerr", Kw::SkipDest}, {"headerf", Kw::SkipDest}, {"footer", Kw::SkipDest},
        {"footerl", Kw::SkipDest}, {"footerr", Kw::SkipDest}, {"footerf", Kw::SkipDest},
        {"footnote", Kw::SkipDest}, {"annotation", Kw::SkipDest}, {"listtable", Kw::SkipDest},
        {"listoverridetable", Kw::SkipDest}, {"revtbl", Kw::SkipDest}, {"rsidtbl", Kw::SkipDest},
        {"pn", Kw::SkipDest}, {"pnseclvl", Kw::SkipDest}, {"falt", Kw::SkipDest},
        {"panose", Kw::SkipDest}, {"objdata", Kw::SkipDest}, {"objclass", Kw::SkipDest},
        {"objname", Kw::SkipDest}, {"nesttableprops", Kw::SkipDest},
        {"nonesttables", Kw::SkipDest}, {"xe", Kw::SkipDest}, {"tc", Kw::SkipDest},
        {"txe", Kw::SkipDest}, {"ftnsep", Kw::SkipDest}, {"ftnsepc", Kw::SkipDest},
        {"aftnsep", Kw::SkipDest}, {"aftnsepc", Kw::SkipDest}, {"ftncn", Kw::SkipDest},
        {"aftncn", Kw::SkipDest}, {"background", Kw::SkipDest}, {"do", Kw::SkipDest},
        {"template", Kw::SkipDest}, {"docvar", Kw::SkipDest}, {"userprops", Kw::SkipDest},
        {"themedata", Kw::SkipDest}, {"colorschememapping", Kw::SkipDest},
        {"latentstyles", Kw::SkipDest}, {"datastore", Kw::SkipDest}, {"xmlnstbl", Kw::SkipDest},
        {"pgdsctbl", Kw::SkipDest}, {"generator", Kw::SkipDest}, {"bkmkstart", Kw::SkipDest},
        {"bkmkend", Kw::SkipDest}, {"blipuid", Kw::SkipDest}, {"picprop", Kw::SkipDest},
        {"fchars", Kw::SkipDest}, {"lchars", Kw::SkipDest}, {"comment", Kw::SkipDest},
        {"title", Kw::SkipDest}, {"subject", Kw::SkipDest}, {"author", Kw::SkipDest},
        {"operator", Kw::SkipDest}, {"keywords", Kw::SkipDest}, {"doccomm", Kw::SkipDest},
        {"atnid", Kw::SkipDest}, {"atnauthor", Kw::SkipDest}, {"atrfstart", Kw::SkipDest},
        {"atrfend", Kw::SkipDest}, {"formfield", Kw::SkipDest}, {"datafield", Kw::SkipDest},
        {"mmathPr", Kw::SkipDest}, {"listpicture", Kw::SkipDest}, {"protusertbl", Kw::SkipDest},

        {"par", Kw::Par}, {"sect", Kw::Sect}, {"page", Kw::Page}, {"column", Kw::Par},
        {"line", Kw::Line}, {"tab", Kw::Tab}, {"cell", Kw::Cell}, {"nestcell", Kw::NestCell},
        {"row", Kw::Row}, {"u", Kw::U}, {"uc", Kw::Uc}, {"bin", Kw::Bin}, {"chftn", Kw::FootnoteMark},
        {"bullet", Kw::Bullet}, {"emdash", Kw::EmDash}, {"endash", Kw::EnDash},
        {"lquote", Kw::LQuote}, {"rquote", Kw::RQuote}, {"ldblquote", Kw::LDblQuote},
        {"rdblquote", Kw::RDblQuote}, {"emspace", Kw::EmSpace}, {"enspace", Kw::EnSpace},
        {"qmspace", Kw::QmSpace}, {"zwj", Kw::Zwj}, {"zwnj", Kw::Zwnj},
        {"ltrmark", Kw::LtrMark}, {"rtlmark", Kw::RtlMark},

        {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca},
        {"ansicpg", Kw::AnsiCpg}, {"deff", Kw::Deff}, {"deftab", Kw::DefTab},

        {"plain", Kw::Plain}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul}, {"ulnone", Kw::UlNone},
        {"uld", Kw::UlDotted}, {"ulth", Kw::Ul}, {"ulthd", Kw::UlDotted}, {"uldb", Kw::Ul},
        {"ulw", Kw::Ul}, {"uldash", Kw::UlDashed}, {"uldashd", Kw::UlDashed},
        {"uldashdd", Kw::UlDashed}, {"ulldash", Kw::UlDashed}, {"ulthdash", Kw::UlDashed},
        {"ulthdashd", Kw::UlDashed}, {"ulthdashdd", Kw::UlDashed}, {"ulthldash", Kw::UlDashed},
        {"ulwave", Kw::UlWave}, {"ulhwave", Kw::UlWave}, {"ululdbwave", Kw::UlWave},
        {"strike", Kw::Strike}, {"striked", Kw::Strike}, {"fs", Kw::Fs}, {"f", Kw::F},
        {"cf", Kw::Cf}, {"cb", Kw::Cb}, {"chcbpat", Kw::Cb}, {"highlight", Kw::Highlight},
        {"super", Kw::Super}, {"sub", Kw::Sub}, {"nosupersub", Kw::NoSupersub},
        {"up", Kw::Up}, {"dn", Kw::Dn}, {"caps", Kw::Caps}, {"scaps", Kw::Scaps},
        {"v", Kw::V}, {"cs", Kw::CharStyle},

        {"pard", Kw::Pard}, {"s", Kw::ParaStyle}, {"ql", Kw::Ql}, {"qc", Kw::Qc},
        {"qr", Kw::Qr}, {"qj", Kw::Qj}, {"qd", Kw::Qj}, {"rtlpar", Kw::RtlPar},
        {"ltrpar", Kw::LtrPar}, {"li", Kw::Li}, {"lin", Kw::Li},
        {"ri", Kw::Ri}, {"rin", Kw::Ri}, {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa},
        {"sl", Kw::Sl}, {"slmult", Kw::SlMult}, {"tx", Kw::Tx}, {"intbl", Kw::Intbl},
        {"itap", Kw::Itap},

        {"trowd", Kw::Trowd}, {"cellx", Kw::Cellx}, {"clcbpat", Kw::ClCbPat},
        {"clmgf", Kw::ClMgf}, {"clmrg", Kw::ClMrg}, {"clvmgf", Kw::ClVmgf},
        {"clvmrg", Kw::ClVmrg},

        {"fcharset", Kw::FCharset}, {"cpg", Kw::Cpg}, {"froman", Kw::FRoman},
        {"fswiss", Kw::FSwiss}, {"fmodern", Kw::FModern}, {"fscript", Kw::FScript},
        {"fdecor", Kw::FDecor}, {"ftech", Kw::FTech}, {"red", Kw::Red}, {"green", Kw::Green},
        {"blue", Kw::Blue}, {"sbasedon", Kw::SBasedOn}, {"ds", Kw::OtherStyle}, {"ts", Kw::OtherStyle},

        {"pngblip", Kw::PngBlip}, {"jpegblip", Kw::JpegBlip}, {"dibitmap", Kw::DiBitmap},
        {"wbitmap", Kw::WBitmap}, {"wmetafile", Kw::Metafile}, {"emfblip", Kw::Metafile},
        {"macpict", Kw::Metafile}, {"pmmetafile", Kw::Metafile}, {"picw", Kw::PicW},
        {"pich", Kw::PicH}, {"picwgoal", Kw::PicWGoal}, {"pichgoal", Kw::PicHGoal},
        {"picscalex", Kw::PicScaleX}, {"picscaley", Kw::PicScaleY},
        {"wbmbitspixel", Kw::WbmBitsPixel}, {"wbmwidthbytes", Kw::WbmWidthBytes},
    };
    // Returned by reference, so a lookup does not copy the map.
    return words;
}

} // namespace

// Expects the bare word, without the backslash or the numeric parameter: for \fs24 that is "fs",
// while "fs24" would give Unknown. The view is used only during the call and need not outlive it.
Kw lookupKeyword(std::string_view word)
{
    const auto& words = table();
    auto it = words.find(word);
    // Unknown is an ordinary result, not an error, since RTF readers are expected to pass over
    // words they do not know. It is also what an empty word gives.
    return it == words.end() ? Kw::Unknown : it->second;
}

} // namespace pladeno::rtf
