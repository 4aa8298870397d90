// The RTF destinations that describe the document rather than show text: the
// font table, the colour table, the style sheet and picture data. Each reader
// takes the control words and bytes of its destination and keeps what they
// define.
#pragma once

#include "rtf/rtfdocument.h"
#include "rtf/rtfkeywords.h"
#include "rtf/rtfpicture.h"

#include <QColor>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno::rtf {

// The code page of text in `font`; 0 for a symbol font, which has none.
// `documentCodePage` is never 0, so neither is the result for any other font.
int codePageOf(const FontDef& font, int documentCodePage);

class FontTableReader {
public:
    void start() { number_ = -1; }
    void word(Kw kw, int param);
    // `escaped`: the bytes came as \'hh, where a ';' is part of the name.
    void text(std::string_view bytes, bool escaped, int documentCodePage);
    // The current entry's name is complete.
    void commit(int documentCodePage);

    const FontDef* find(int number) const;
    std::map<int, FontDef> take() { return std::move(fonts_); }

private:
    template <class Change>
    void change(Change apply);

    std::map<int, FontDef> fonts_;
    int number_ = -1;
    std::string name_;
};

class ColorTableReader {
public:
    void start();
    void word(Kw kw, int param);
    void text(std::string_view bytes);
    std::vector<QColor> take() { return std::move(colors_); }

private:
    void commit();

    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool hasPart_ = false;  // an entry without parts is the "auto" colour
};

struct StyleOp {
    Kw kw;
    bool hasParam;
    int param;
};

struct StyleDef {
    bool charStyle = false;
    int basedOn = -1;
    std::vector<StyleOp> ops;  // the character and paragraph formatting it sets
};

class StyleSheet {
public:
    // Character styles are numbered apart from paragraph styles.
    static int charStyleKey(int number) { return -1 - std::max(number, 0); }

    void startEntry();
    void word(Kw kw, bool hasParam, int param);
    void commitEntry();

    // The style with key `key` (a paragraph style number or a charStyleKey).
    const StyleDef* find(int key) const;

private:
    std::map<int, StyleDef> styles_;
    StyleDef entry_;
    int entryKey_ = 0;
};

class PictureReader {
public:
    void start();
    void word(Kw kw, int param);
    void hex(std::string_view text);
    void binary(std::string_view bytes);
    PictureData take();

private:
    PictureData picture_;
    int nibble_ = -1;  // the high half of a byte whose low half is still to come
};

} // namespace pladeno::rtf
