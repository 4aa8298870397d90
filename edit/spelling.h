// The editor's spelling check: Hunspell's dictionary of a language plus the
// author's own words, with the rule for which words of a message are worth
// checking at all. No widgets: the marks and the menu are drawn elsewhere.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace pladeno::edit {

// A word inside a piece of text, in UTF-16 units.
struct WordRange {
    int start = 0;
    int length = 0;
    bool operator==(const WordRange&) const = default;
};

class Spelling {
public:
    // Debian's dictionaries.
    static QString systemDictionaryFolder();
    // The author's own words, one a line, in the program's data folder.
    static QString userWordsFile();

    // Reads LANGUAGE.aff and LANGUAGE.dic (such as "de_DE") from the folder,
    // en_US there when the language has none, and the author's words from
    // wordsFile. With neither dictionary nothing is ever misspelt.
    explicit Spelling(const QString& language = QStringLiteral("en_US"),
                      const QString& dictionaryFolder = systemDictionaryFolder(),
                      const QString& wordsFile = userWordsFile());
    ~Spelling();
    Spelling(const Spelling&) = delete;
    Spelling& operator=(const Spelling&) = delete;

    bool hasDictionary() const { return handle_ != nullptr; }
    // The language whose dictionary was read, empty without one.
    const QString& language() const { return language_; }

    // True when the word is checked (see isChecked), and neither the
    // dictionary nor the author's words know it.
    bool isMisspelt(const QString& word) const;
    // The dictionary's suggestions, best first, at most `most`.
    QStringList suggestions(const QString& word, int most = 5) const;
    // Known from now on, and in every later session: appended to the
    // author's words file. False when that file cannot be written (the word
    // is known for this session all the same).
    bool addWord(const QString& word);

    // Numbers, words holding a digit ("3rd"), acronyms in capitals ("HTML")
    // and addresses are left alone.
    static bool isChecked(const QString& word);
    // The words of a text worth checking, split as Unicode splits words;
    // nothing inside a web or mail address.
    static QList<WordRange> checkedWords(const QString& text);

private:
    QByteArray encode(const QString& word) const;
    QString decode(const char* word) const;

    struct Handle;
    std::unique_ptr<Handle> handle_;
    QString language_;
    QString wordsFile_;
    QSet<QString> ownWords_;
};

} // namespace pladeno::edit
