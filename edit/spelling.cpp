/*
 * Decides which words of a text are worth a spelling check and whether Hunspell's dictionary or
 * the author's own words know them. A text is first split into word ranges, and the word of a
 * range can then be put to the dictionary. One dictionary handle serves the object for its whole
 * life; without one the lookups answer at once, while own words are still read and stored. Text
 * crosses into Hunspell and back through one pair of conversions that follow the dictionary's
 * encoding.
 */
#include "edit/spelling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include <algorithm>

#include <hunspell.h>

namespace pladeno::edit {

struct Spelling::Handle {
    Hunhandle* hunspell = nullptr;
    // Hunspell takes words in its dictionary's own encoding: UTF-8, or one
    // of the 8-bit ones, of which only Latin-1 is read here.
    bool utf8 = true;
    ~Handle() { Hunspell_destroy(hunspell); }
};

namespace {

// Web and mail addresses as they stand in running text: up to the next space.
const QRegularExpression& addressPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:[A-Za-z][A-Za-z0-9+.-]*://|www\.)\S+|\S+@\S+\.\S+)"));
    return pattern;
}

bool hasDictionary(const QString& folder, const QString& language)
{
    return QFileInfo::exists(QDir(folder).filePath(language + QStringLiteral(".aff")))
           && QFileInfo::exists(QDir(folder).filePath(language + QStringLiteral(".dic")));
}

} // namespace

QString Spelling::systemDictionaryFolder()
{
    return QStringLiteral("/usr/share/hunspell");
}

QString Spelling::userWordsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("words"));
}

Spelling::Spelling(const QString& language, const QString& dictionaryFolder, const QString& wordsFile)
    : wordsFile_(wordsFile)
{
    for (const QString& candidate : {language, QStringLiteral("en_US")}) {
        // The edit:: is needed: inside the class the member hasDictionary() hides the free
        // function of that name.
        if (candidate.isEmpty() || !edit::hasDictionary(dictionaryFolder, candidate))
            continue;
        const QByteArray aff = QFile::encodeName(QDir(dictionaryFolder).filePath(candidate + QStringLiteral(".aff")));
        const QByteArray dic = QFile::encodeName(QDir(dictionaryFolder).filePath(candidate + QStringLiteral(".dic")));
        auto handle = std::make_unique<Handle>();
        handle->hunspell = Hunspell_create(aff.constData(), dic.constData());
        if (!handle->hunspell)
            continue;
        const char* encoding = Hunspell_get_dic_encoding(handle->hunspell);
        // Case and hyphens are dropped before the comparison, so "utf-8", "UTF-8" and "UTF8" all
        // count as UTF-8; any other name, or none, is read as Latin-1.
        handle->utf8 = encoding && QByteArray(encoding).toUpper().replace('-', "") == "UTF8";
        handle_ = std::move(handle);
        language_ = candidate;
        break;
    }
    QFile words(wordsFile_);
    if (!wordsFile_.isEmpty() && words.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The piece after the file's last newline is empty and is skipped like a blank line; a
        // word listed twice lands in the set once.
        for (const QByteArray& line : words.readAll().split('\n')) {
            const QString word = QString::fromUtf8(line).trimmed();
            if (!word.isEmpty())
                ownWords_.insert(word);
        }
    }
}

// Defaulted here, where Handle is complete, because unique_ptr needs the full type to delete it.
Spelling::~Spelling() = default;

// Reads handle_ unchecked, so callers test it first, as isMisspelt and suggestions do.
QByteArray Spelling::encode(const QString& word) const
{
    return handle_->utf8 ? word.toUtf8() : word.toLatin1();
}

QString Spelling::decode(const char* word) const
{
    return handle_->utf8 ? QString::fromUtf8(word) : QString::fromLatin1(word);
}

bool Spelling::isMisspelt(const QString& word) const
{
    if (!handle_ || !isChecked(word) || ownWords_.contains(word))
        return false;
    // A typographic apostrophe is the dictionary's straight one.
    QString plain = word;
    plain.replace(QChar(0x2019), QLatin1Char('\''));
    // Letters outside Latin-1 do not survive the way there and back: a word with "ő" comes back
    // changed and is passed over instead of being marked wrong.
    if (!handle_->utf8 && QString::fromLatin1(plain.toLatin1()) != plain)
        return false;  // letters the dictionary cannot hold
    return Hunspell_spell(handle_->hunspell, encode(plain).constData()) == 0;
}

QStringList Spelling::suggestions(const QString& word, int most) const
{
    QStringList found;
    if (!handle_)
        return found;
    char** list = nullptr;
    const int count = Hunspell_suggest(handle_->hunspell, &list, encode(word).constData());
    for (int i = 0; i < count && found.size() < most; ++i)
        found.append(decode(list[i]));
    // Hunspell allocated the list, so it is freed with its full count, even when fewer entries
    // were copied.
    Hunspell_free_list(handle_->hunspell, &list, count);
    return found;
}

bool Spelling::addWord(const QString& word)
{
    // A known word returns early, which keeps a second line for it out of the file.
    if (word.isEmpty() || ownWords_.contains(word))
        return true;
    ownWords_.insert(word);
    if (wordsFile_.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(wordsFile_).absolutePath());
    QFile words(wordsFile_);
    if (!words.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    const QByteArray line = word.toUtf8() + '\n';
    return words.write(line) == line.size();
}

bool Spelling::isChecked(const QString& word)
{
    bool letters = false;
    bool lower = false;
    for (const QChar c : word) {
        if (c.isDigit())
            return false;
        letters = letters || c.isLetter();
        lower = lower || c.isLower();
    }
    // One capital alone ("I", "A") is a word, several an acronym.
    const bool acronym = !lower && word.size() > 1;
    // "HTML" has four characters and no lower-case letter, so it is an acronym; "I" has one
    // character and passes; "..." has no letter and fails.
    return letters && !acronym && !addressPattern().match(word).hasMatch();
}

QList<WordRange> Spelling::checkedWords(const QString& text)
{
    // Splitting breaks an address into pieces that look like plain words, so addresses are located
    // in the whole text beforehand.
    QList<WordRange> addresses;
    for (auto it = addressPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        addresses.append({static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength())});
    }
    const auto inAddress = [&](int position) {
        return std::any_of(addresses.begin(), addresses.end(), [&](const WordRange& address) {
            return position >= address.start && position < address.start + address.length;
        });
    };
    QList<WordRange> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int start = -1;
    // The finder stands on the text's start, which may begin a word.
    for (qsizetype at = 0; at != -1; at = finder.toNextBoundary()) {
        const auto reasons = finder.boundaryReasons();
        // The end is handled before the start because one boundary can be both. In "Hi you" the
        // boundaries 0, 2, 3 and 6 give the ranges {0, 2} and {3, 3}.
        if (start >= 0 && reasons.testFlag(QTextBoundaryFinder::EndOfItem)) {
            const int end = static_cast<int>(at);
            const QString word = text.mid(start, end - start);
            if (!inAddress(start) && isChecked(word))
                words.append({start, end - start});
            start = -1;
        }
        if (reasons.testFlag(QTextBoundaryFinder::StartOfItem))
            start = static_cast<int>(at);
    }
    return words;
}

} // namespace pladeno::edit
