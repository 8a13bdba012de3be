/*
 * Reads, writes and walks a tree of TTag elements with attributes and text. LoadFromString checks
 * a whole document in one pass of TDocumentReader, which hangs the elements below a hidden root
 * tag, stops at the first fault and has it reported as a line and a column. SaveToString and
 * SaveToStream write the tree back with entities encoded. TXML keeps a cursor of two pointers,
 * Current (the element whose children are walked) and CurrentChild (the selected child), and
 * ChildVisited tells FindChild whether to step past the selected child before searching. Errors go
 * through Fail, which records the message and throws EXMLException unless QuietErrors is set.
 */
#include "qlib/Xml/XmlDocument.h"

#include "qlib/TextCodec.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <string_view>
#include <unordered_set>

namespace {

constexpr auto npos = std::string::npos;

// Builds a new string of the pieces between matches; when nothing matched, start is still 0 and
// the text is left untouched. Example: "a&b" with "&" to "&amp;" gives "a&amp;b".
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::string result;
    size_t start = 0;
    for (size_t found; (found = text.find(from, start)) != npos; start = found + from.size()) {
        result.append(text, start, found - start);
        result.append(to);
    }
    if (start == 0)
        return;
    result.append(text, start, npos);
    text = std::move(result);
}

// Text from the other side may have bare LF line ends; our files use CR LF. Text whose first
// line break is already CR LF is taken as it is.
std::string NormaliseLineBreaks(std::string text)
{
    // Only the first LF decides. Text that starts with an LF, or whose first LF follows a CR, is
    // returned even if later lines have bare LFs. Example: "a\nb" becomes "a\r\nb".
    size_t first = text.find('\n');
    if (first == npos || first == 0 || text[first - 1] == '\r')
        return text;
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // The check on the previous character keeps an existing CR LF from becoming CR CR LF.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result += '\r';
        result += text[i];
    }
    return result;
}

void WriteTag(const TTag& tag, int level, bool noIndent, const std::string& lineEnd, std::string& out)
{
    // Two blanks per level, so an element at level 2 gets four blanks.
    const std::string indent = noIndent ? std::string() : std::string(size_t(2 * level), ' ');
    std::string attributes;
    for (int i = 0; i < tag.Attributes.Count(); ++i) {
        const TAttribute* attribute = tag.Attributes.Items(i);
        if (i > 0)
            attributes += ' ';
        attributes += attribute->Name + "=\"" + EncodeEntities(attribute->Value, TEntitySet::Attribute) + "\"";
    }
    const std::string head = attributes.empty() ? tag.Name : tag.Name + " " + attributes;
    // An element without children is one line: self-closed when it has no text, else text between
    // its tags. An element with children writes only its children, never its own Text.
    if (tag.Children.Empty()) {
        if (tag.Text.empty())
            out += indent + "<" + head + "/>" + lineEnd;
        else
            out += indent + "<" + head + ">" + EncodeEntities(tag.Text, TEntitySet::Element) + "</" + tag.Name +
                   ">" + lineEnd;
        return;
    }
    out += indent + "<" + head + ">" + lineEnd;
    for (int i = 0; i < tag.Children.Count(); ++i)
        WriteTag(*tag.Children.Items(i), level + 1, noIndent, lineEnd, out);
    out += indent + "</" + tag.Name + ">" + lineEnd;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes of 0x80 and above pass as name characters, so UTF-8 names are accepted without decoding
// them. Digits, "-" and "." may follow but not start a name.
bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The character ranges XML allows; surrogates and 0xFFFE/0xFFFF are refused.
bool IsXmlCharacter(uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The reference "&...;" at text[position]: appends the character it stands for and moves
// past it. Otherwise the position stays and the reason is returned.
std::string ReadReference(std::string_view text, size_t& position, std::string& out)
{
    size_t end = position + 1;
    // Scans at most 31 name characters or "#" after the "&"; a longer run finds no ";" and counts
    // as a bare "&".
    while (end < text.size() && end - position < 32 && (IsNameChar(text[end]) || text[end] == '#'))
        ++end;
    if (end >= text.size() || text[end] != ';' || end == position + 1)
        return "a bare \"&\" must be written &amp;";
    const std::string_view name = text.substr(position + 1, end - position - 1);
    static constexpr std::pair<std::string_view, char> named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (auto [entity, character] : named)
        if (name == entity) {
            out += character;
            position = end + 1;
            return {};
        }
    const std::string reference = "&" + std::string(name) + ";";
    if (name[0] != '#')
        return "unknown entity " + reference;
    // Only a lower-case "x" marks hex: "&#x41;" and "&#65;" both give "A", while "&#X41;" fails as
    // decimal digits "X41".
    const bool hex = name.size() > 1 && name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t code = 0;
    // from_chars accepts no sign or blank and reports overflow, so "&#99999999999;" is refused as
    // well.
    auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (digits.empty() || error != std::errc() || last != digits.data() + digits.size() || !IsXmlCharacter(code))
        return reference + " is not a character XML allows";
    AppendUtf8(out, char32_t(code));
    position = end + 1;
    return {};
}

struct TTextPlace {
    int Line = 1;
    int Column = 1;
};

TTextPlace PlaceOf(std::string_view text, size_t offset)
{
    TTextPlace place;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++place.Line;
            lineStart = i + 1;
        }
    place.Column = int(offset - lineStart) + 1;
    return place;
}

// One pass over a document, building its elements below `root`. It stops at the first fault
// with its offset and reason; offsets become a line and a column only then.
class TDocumentReader {
public:
    // Holds a view of the text, which must live as long as the reader.
    TDocumentReader(std::string_view text, TTag& root) : FText(text), FRoot(root) {}

    bool Read();

    // Byte offset of the fault, turned into a place by the caller.
    size_t FaultAt = 0;
    std::string Reason;
    bool RootCountFault = false;  // a second document element, or none

private:
    // One element whose end tag is still awaited; At is the offset of its "<" and is used in error
    // messages.
    struct TOpenElement {
        TTag* Tag;
        size_t At;
        std::string Text;
        bool HasChildren = false;
    };

    const std::string_view FText;
    TTag& FRoot;
    // The read position; every Read* step moves it past what it accepted.
    size_t P = 0;
    std::vector<TOpenElement> FOpen;
    bool FRootSeen = false;
    std::string FDropped;  // content of elements with children, read and thrown away
    // Filled only once a tag has 16 attributes, and emptied after each start tag.
    std::unordered_set<std::string> FNames;  // the attribute names of a tag with many

    bool Fault(size_t at, std::string reason)
    {
        FaultAt = at;
        Reason = std::move(reason);
        return false;
    }
    // False near the end of the text, since compare then sees a shorter piece.
    bool At(std::string_view what) const { return FText.compare(P, what.size(), what) == 0; }
    bool SkipSpace()
    {
        const size_t start = P;
        while (P < FText.size() && IsSpace(FText[P]))
            ++P;
        return P > start;
    }
    std::string_view ReadName()
    {
        // A text position that cannot start a name gives an empty view and leaves P where it was.
        const size_t start = P;
        if (P < FText.size() && IsNameStart(FText[P]))
            while (++P < FText.size() && IsNameChar(FText[P])) {
            }
        return FText.substr(start, P - start);
    }
    std::string& ContentSink()
    {
        // Once an element has a child, its content goes to FDropped, which is emptied on every
        // call, so text between and after children is lost.
        if (FOpen.back().HasChildren) {
            FDropped.clear();
            return FDropped;
        }
        return FOpen.back().Text;
    }
    // Few attributes are compared one by one; many go through a set, so that an element
    // with a million attributes costs no more than a million elements.
    bool IsRepeated(const TTagAttribs& attributes, const std::string& name)
    {
        if (attributes.Count() < 16) {
            for (int i = 0; i < attributes.Count(); ++i)
                if (attributes.Items(i)->Name == name)
                    return true;
            return false;
        }
        // The set is built from the tag's attributes on first use; insert then both finds a repeat
        // and records the new name.
        if (FNames.empty())
            for (int i = 0; i < attributes.Count(); ++i)
                FNames.insert(attributes.Items(i)->Name);
        return !FNames.insert(name).second;
    }
    std::string LineOf(size_t offset) const { return std::to_string(PlaceOf(FText, offset).Line); }

    bool ReadDeclaration();
    bool ReadAttribute(std::string& name, std::string& value);
    bool ReadMarkup();
    bool ReadComment();
    bool ReadInstruction();
    bool ReadStartTag();
    bool ReadEndTag();
    bool ReadCharacters();
};

bool TDocumentReader::Read()
{
    // Control bytes other than tab, LF and CR are refused before any parsing, so no later step has
    // to check for them. Example: byte 0x01 at offset 10 fails there.
    for (size_t i = 0; i < FText.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(FText[i]);
        if (c < 0x20 && !IsSpace(char(c))) {
            char reason[64];
            std::snprintf(reason, sizeof reason, "control character 0x%02X is not allowed", c);
            return Fault(i, reason);
        }
    }
    // Skips a UTF-8 byte order mark.
    if (At("\xEF\xBB\xBF"))
        P = 3;
    // "<?xml" is a declaration only when a blank, "?>" or the end of the text follows;
    // "<?xml-stylesheet" is read later as a processing instruction.
    if (At("<?xml") && (P + 5 >= FText.size() || IsSpace(FText[P + 5]) || FText.compare(P + 5, 2, "?>") == 0) &&
        !ReadDeclaration())
        return false;
    // Each branch either moves P forward or faults, so the loop ends.
    while (P < FText.size()) {
        const char c = FText[P];
        bool read = true;
        if (c == '<') {
            read = ReadMarkup();
        } else if (c == '&') {
            if (FOpen.empty())
                return Fault(P, "text outside the document element");
            std::string reason = ReadReference(FText, P, ContentSink());
            if (!reason.empty())
                return Fault(P, std::move(reason));
        } else {
            read = ReadCharacters();
        }
        if (!read)
            return false;
    }
    // An unclosed element is reported at its start tag, not at the end of the text.
    if (!FOpen.empty())
        return Fault(FOpen.back().At, "<" + FOpen.back().Tag->Name + "> is not closed");
    // Reached for a text holding only blanks, comments or instructions.
    if (!FRootSeen) {
        RootCountFault = true;
        return Fault(P, "Invalid XML file, missing or multiple root tags");
    }
    return true;
}

bool TDocumentReader::ReadDeclaration()
{
    const size_t start = P;
    P += 5;
    static constexpr std::string_view order[] = {"version", "encoding", "standalone"};
    size_t next = 0;
    for (;;) {
        // A blank is needed before each pseudo-attribute but not before "?>".
        const bool space = SkipSpace();
        if (At("?>")) {
            P += 2;
            break;
        }
        if (P >= FText.size())
            return Fault(start, "the XML declaration is not closed");
        if (!space)
            return Fault(P, "expected a blank or \"?>\" in the XML declaration");
        const size_t at = P;
        std::string name, value;
        if (!ReadAttribute(name, value))
            return false;
        // After version, next may skip ahead but never go back. So "version encoding", "version
        // standalone" and "version encoding standalone" pass, while "encoding" first, a repeated
        // name or "standalone encoding" fail.
        while (next < std::size(order) && name != order[next] && next > 0)
            ++next;
        if (next >= std::size(order) || name != order[next])
            return Fault(at, "\"" + name + "\" is out of place in the XML declaration");
        // Only the version value is checked; encoding and standalone are taken as written.
        if (next++ == 0 && value.rfind("1.", 0) != 0)
            return Fault(at, "XML version " + value + " is not supported");
    }
    if (next == 0)
        return Fault(start, "the XML declaration has no version");
    return true;
}

bool TDocumentReader::ReadAttribute(std::string& name, std::string& value)
{
    const size_t at = P;
    name = ReadName();
    if (name.empty())
        return Fault(P, "expected an attribute name, \">\" or \"/>\"");
    // Uses the same length limit as tag names.
    if (name.size() > TXML::MaxTagNameLength)
        return Fault(at, "Attribute name too long");
    SkipSpace();
    if (!At("="))
        return Fault(P, "attribute \"" + name + "\" has no \"=\"");
    ++P;
    SkipSpace();
    // Either quote may open the value; the other kind may then appear inside it.
    if (P >= FText.size() || (FText[P] != '"' && FText[P] != '\''))
        return Fault(P, "the value of attribute \"" + name + "\" is not in quotes");
    const char quote = FText[P];
    const size_t open = P++;
    for (;;) {
        if (P >= FText.size())
            return Fault(open, "the value of attribute \"" + name + "\" is not closed");
        const char c = FText[P];
        if (c == quote) {
            ++P;
            return true;
        }
        if (c == '<')
            return Fault(P, "\"<\" in the value of attribute \"" + name + "\" must be written &lt;");
        if (c == '&') {
            std::string reason = ReadReference(FText, P, value);
            if (!reason.empty())
                return Fault(P, std::move(reason));
            continue;
        }
        // Line breaks and tabs in a value read as blanks; a CR LF pair is one line break.
        if (c == '\r' && P + 1 < FText.size() && FText[P + 1] == '\n')
            ++P;
        // Tab, LF and CR become blanks; for a CR LF pair the CR was skipped above, so "a\r\nb"
        // gives "a b".
        value += IsSpace(c) ? ' ' : c;
        ++P;
    }
}

bool TDocumentReader::ReadMarkup()
{
    // The longer openings are tested before "<!", and "</" before the start-tag case, because each
    // is a prefix test.
    if (At("<!--"))
        return ReadComment();
    if (At("<?"))
        return ReadInstruction();
    if (At("<![CDATA[")) {
        if (FOpen.empty())
            return Fault(P, "CDATA outside the document element");
        // CDATA content is copied raw, without decoding references, up to the first "]]>".
        const size_t end = FText.find("]]>", P + 9);
        if (end == npos)
            return Fault(P, "the CDATA section is not closed");
        ContentSink().append(FText, P + 9, end - P - 9);
        P = end + 3;
        return true;
    }
    if (At("<!DOCTYPE"))
        return Fault(P, "document type declarations are not supported");
    if (At("<!"))
        return Fault(P, "\"<!\" starts no comment or CDATA section");
    if (At("</"))
        return ReadEndTag();
    return ReadStartTag();
}

bool TDocumentReader::ReadComment()
{
    // The first "--" after "<!--" must end the comment, so "<!-- a -- b -->" fails at the inner
    // dashes.
    const size_t dashes = FText.find("--", P + 4);
    if (dashes == npos)
        return Fault(P, "the comment is not closed");
    if (FText.compare(dashes, 3, "-->") != 0)
        return Fault(dashes, "\"--\" inside a comment");
    P = dashes + 3;
    return true;
}

bool TDocumentReader::ReadInstruction()
{
    const size_t start = P;
    P += 2;
    const std::string_view target = ReadName();
    if (target.empty())
        return Fault(P, "a processing instruction needs a name");
    // The target "xml", in any case, is refused after the start of the document.
    if (target.size() == 3 && std::tolower(static_cast<unsigned char>(target[0])) == 'x' &&
        std::tolower(static_cast<unsigned char>(target[1])) == 'm' &&
        std::tolower(static_cast<unsigned char>(target[2])) == 'l')
        return Fault(start, "the XML declaration may only stand at the start of the document");
    const size_t end = FText.find("?>", P);
    if (end == npos)
        return Fault(start, "the processing instruction is not closed");
    // A name directly followed by "?>" needs no blank; the instruction's content is skipped.
    if (end != P && !IsSpace(FText[P]))
        return Fault(P, "expected a blank after the processing instruction's name");
    P = end + 2;
    return true;
}

bool TDocumentReader::ReadStartTag()
{
    const size_t at = P++;
    const std::string_view name = ReadName();
    if (name.empty())
        return Fault(at, "\"<\" starts no tag (a \"<\" in text is written &lt;)");
    if (name.size() > TXML::MaxTagNameLength)
        return Fault(at, "Tag name too long");
    // A second top-level element is flagged, so that LoadFromString reports it without throwing.
    if (FOpen.empty() && FRootSeen) {
        RootCountFault = true;
        return Fault(at, "Invalid XML file, missing or multiple root tags");
    }
    TTag& parent = FOpen.empty() ? FRoot : *FOpen.back().Tag;
    // The parent's text gathered so far is dropped; from now on its content goes to FDropped.
    if (!FOpen.empty()) {
        FOpen.back().HasChildren = true;
        FOpen.back().Text.clear();
    }
    // The element joins the tree before its attributes are read; if a fault follows,
    // LoadFromString clears the whole tree.
    TTag& tag = *parent.Children.Add(std::make_unique<TTag>(&parent, "", std::string(name)));
    FRootSeen = true;
    for (;;) {
        const bool space = SkipSpace();
        if (P >= FText.size())
            return Fault(at, "the start tag <" + tag.Name + "> is not closed");
        if (At("/>")) {
            P += 2;
            // A self-closing element is never pushed, so it does not count toward MaxDepth.
            FNames = {};
            return true;
        }
        if (FText[P] == '>')
            break;
        if (!space)
            return Fault(P, "expected a blank, \">\" or \"/>\" in <" + tag.Name + ">");
        const size_t attributeAt = P;
        std::string attributeName, value;
        if (!ReadAttribute(attributeName, value))
            return false;
        if (IsRepeated(tag.Attributes, attributeName))
            return Fault(attributeAt, "attribute \"" + attributeName + "\" appears twice");
        tag.Attributes.Add(std::make_unique<TAttribute>(TAttribute{std::move(attributeName), std::move(value)}));
    }
    if (!FNames.empty())
        FNames = {};
    ++P;
    // Tested after the element is added, so the element beyond the limit is in the tree when the
    // fault is raised.
    if (FOpen.size() >= size_t(TXML::MaxDepth))
        return Fault(at, "XML nesting too deep");
    FOpen.push_back({&tag, at, {}, false});
    return true;
}

bool TDocumentReader::ReadEndTag()
{
    const size_t at = P;
    P += 2;
    const std::string name(ReadName());
    if (name.empty())
        return Fault(P, "expected a tag name after \"</\"");
    // Blanks are allowed between the name and ">" of an end tag, not before the name.
    SkipSpace();
    if (!At(">"))
        return Fault(P, "expected \">\" to end </" + name + ">");
    ++P;
    if (FOpen.empty())
        return Fault(at, "</" + name + "> closes no element");
    TOpenElement& open = FOpen.back();
    // The message names the line of the unmatched start tag, found with LineOf.
    if (open.Tag->Name != name)
        return Fault(at, "</" + name + "> where </" + open.Tag->Name + "> was expected (<" + open.Tag->Name +
                             "> is on line " + LineOf(open.At) + ")");
    // References were decoded as they were read; only line breaks are adjusted here, to CR LF.
    if (!open.HasChildren)
        open.Tag->Text = NormaliseLineBreaks(std::move(open.Text));
    FOpen.pop_back();
    return true;
}

bool TDocumentReader::ReadCharacters()
{
    const size_t start = P;
    // Stops at "<" or "&", which the main loop hands to ReadMarkup or ReadReference.
    while (P < FText.size() && FText[P] != '<' && FText[P] != '&') {
        if (FText[P] == ']' && At("]]>"))
            return Fault(P, "\"]]>\" is not allowed in text");
        ++P;
    }
    // Outside the document element only blanks are accepted.
    if (FOpen.empty()) {
        for (size_t i = start; i < P; ++i)
            if (!IsSpace(FText[i]))
                return Fault(i, "text outside the document element");
        return true;
    }
    ContentSink().append(FText, start, P - start);
    return true;
}

} // namespace

std::string TTagAttribs::GetValue(const std::string& name) const
{
    // The first attribute of that name wins; a missing attribute and an empty value both give "".
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name == name)
            return Items(i)->Value;
    return {};
}

void TTagAttribs::SetValue(const std::string& name, const std::string& value)
{
    // Replaces the first match in place, else appends, so the attributes keep their order when
    // written.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name == name) {
            Items(i)->Value = value;
            return;
        }
    Add(std::make_unique<TAttribute>(TAttribute{name, value}));
}

// Text comes before name in the parameters; the calls here pass an empty text with the name.
TTag::TTag(TTag* parent, std::string text, std::string name)
    : Parent(parent), Name(std::move(name)), Text(std::move(text))
{
}

bool TTag::NextSibling(TTag*& next) const
{
    next = nullptr;
    if (!Parent)
        return false;
    // next is whatever Items gives for the index after this tag in its parent's children.
    next = Parent->Children.Items(Parent->Children.IndexOf(this) + 1);
    return true;
}

std::string EncodeEntities(const std::string& text, TEntitySet set)
{
    std::string result = text;
    // "&" goes first; done last, it would turn the "&lt;" just written into "&amp;lt;".
    ReplaceAll(result, "&", "&amp;");
    ReplaceAll(result, "<", "&lt;");
    ReplaceAll(result, ">", "&gt;");
    if (set == TEntitySet::Attribute) {
        ReplaceAll(result, "'", "&apos;");
        ReplaceAll(result, "\"", "&quot;");
        // A reader turns these into blanks; as references they come back as they were.
        ReplaceAll(result, "\t", "&#9;");
        ReplaceAll(result, "\n", "&#10;");
        ReplaceAll(result, "\r", "&#13;");
    }
    return result;
}

std::string DecodeEntities(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        // A malformed or unknown reference is copied as it stands, one character at a time.
        if (text[position] == '&' && ReadReference(text, position, result).empty())
            continue;
        result += text[position++];
    }
    return NormaliseLineBreaks(std::move(result));
}

std::string EscapeBreakTags(const std::string& text)
{
    // Gives "&lt;BR /&gt;"; both spellings without a blank are replaced, "<br />" is left alone.
    const std::string escaped = EncodeEntities("<BR />", TEntitySet::Attribute);
    std::string result = text;
    ReplaceAll(result, "<br/>", escaped);
    ReplaceAll(result, "<BR/>", escaped);
    return result;
}

std::function<void(const std::string& text, const std::string& caption)> TXML::ErrorBox;

TXML::TXML(bool quietErrors, bool noIndent) : QuietErrors(quietErrors), NoIndent(noIndent)
{
    Clear();
}

void TXML::Clear()
{
    // The hidden root is never written; SaveToString starts from its first child.
    Root = std::make_unique<TTag>(nullptr, "", "BogusRoot");
    Current = Root.get();
    CurrentChild = nullptr;
    ChildVisited = false;
}

bool TXML::Fail(const std::string& message, TTag* where)
{
    // The message is stored on the tag as well as on the document.
    if (where)
        where->LastError = message;
    LastError = message;
    if (!QuietErrors)
        throw EXMLException(message);
    return false;
}

bool TXML::LoadFromString(const std::string& xml)
{
    LastError.clear();
    ErrorLine = ErrorColumn = 0;
    // Current stays null until a load succeeds, so navigation after a failed load goes to Fail.
    Root = std::make_unique<TTag>(nullptr, "", "BogusRoot");
    Current = nullptr;
    CurrentChild = nullptr;
    // The size limit is tested before the empty case, both before any parsing.
    if (xml.size() > MaxDocumentSize)
        return Fail("XML document too large", Root.get());
    if (xml.empty())
        return Fail("Error: AXML = \"\"!", Root.get());
    TDocumentReader reader(xml, *Root);
    if (!reader.Read()) {
        // The partly built tree is dropped, so a failed load leaves an empty root.
        Root->Children.Clear();
        const TTextPlace place = PlaceOf(xml, reader.FaultAt);
        ErrorLine = place.Line;
        ErrorColumn = place.Column;
        const std::string message =
            "line " + std::to_string(place.Line) + ", column " + std::to_string(place.Column) + ": " + reader.Reason;
        // Root-count faults never throw, even without QuietErrors; the message is only recorded.
        if (!reader.RootCountFault)
            return Fail(message, Root.get());
        LastError = Root->LastError = message;
        return false;
    }
    Current = Root.get();
    // Selects the document element, so GoToChild enters it next.
    CurrentChild = Root->Children.First();
    return true;
}

bool TXML::LoadFromStream(std::istream* stream)
{
    if (!stream)
        return false;
    try {
        stream->clear();
        // Reads from the start of the stream, whatever position it was left at.
        stream->seekg(0);
        std::string content((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
        if (stream->bad())
            throw EXMLException("the stream could not be read");
        std::string joined;
        joined.reserve(content.size() + content.size() / 32);
        // Each line that SplitLines gives is joined again with CR LF.
        for (const auto& line : SplitLines(content))
            joined += line + "\r\n";
        // A document that does not parse is a failure, also for a reader that asked for quiet
        // errors; the message stays in LastError.
        return LoadFromString(joined);
    } catch (const std::exception&) {
        // Stream errors are shown through ErrorBox when a GUI sets it, else traced; none is
        // thrown.
        if (ErrorBox)
            ErrorBox("Error of reading XML stream", "Error");
        else
            TraceLine("Error of reading XML stream");
        return false;
    }
}

std::string TXML::SaveToString(bool noIndent, const std::string& lineEnd) const
{
    std::string out;
    // Writes only the first child of the hidden root, without a declaration.
    if (TTag* top = Root->Children.First())
        WriteTag(*top, 0, noIndent, lineEnd, out);
    return out;
}

bool TXML::SaveToStream(std::ostream& stream, const std::string& prefix)
{
    try {
        // The prefix stands between the declaration and the document, with no line break added.
        stream << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << prefix << SaveToString(NoIndent, "\r\n");
        stream.flush();
        if (!stream)
            throw EXMLException("the stream could not be written");
        return true;
    } catch (const std::exception& error) {
        std::string message = std::string("Error of saving XML stream (") + error.what() + ")";
        if (ErrorBox)
            ErrorBox(message, "Error");
        else
            TraceLine(message);
        return false;
    }
}

bool TXML::AddChild(const std::string& name, const std::string& text)
{
    if (name.empty())
        return Fail("Empty tag names not allowed");
    if (!Current)
        return Fail("Error: Current = nil!");
    if (Current == Root.get() && !Root->Children.Empty())
        return Fail("Only one root tag allowed");
    // Selects the new child but stays in Current; call GoToChild to add children to it.
    CurrentChild = Current->Children.Add(std::make_unique<TTag>(Current, text, name));
    return true;
}

bool TXML::SetAttribute(const std::string& name, const std::string& value)
{
    // Writes to Current, the element entered with GoToChild, while the attribute getters read
    // CurrentChild.
    if (!Current || Current == Root.get())
        return Fail("No tag is currently selected");
    Current->Attributes.SetValue(name, value);
    return true;
}

bool TXML::SetAttributeInt(const std::string& name, int value)
{
    return SetAttribute(name, std::to_string(value));
}

bool TXML::SetAttributeFloat(const std::string& name, double value)
{
    char text[32];
    // Fifteen significant digits, so 0.1 is written "0.1" and 1e20 as "1e+20".
    std::snprintf(text, sizeof text, "%.15g", value);
    return SetAttribute(name, text);
}

bool TXML::NeedsSelection()
{
    if (!Current)
        return Fail("Error: Current = nil!");
    if (!CurrentChild)
        return Fail("No child selected");
    return true;
}

bool TXML::GoToChild()
{
    if (!NeedsSelection())
        return false;
    // Enters the selected child and selects its first child, unvisited, so FindChild starts with
    // that child.
    Current = CurrentChild;
    CurrentChild = Current->Children.First();
    ChildVisited = false;
    return true;
}

bool TXML::GoToParent()
{
    if (!Current || Current == Root.get())
        return Fail("Already at lowest level");
    if (!Current->Parent)
        return Fail("Error: Current.Parent = nil!");
    // The element just left becomes the selected child, marked visited, so a following FindChild
    // goes on with its next sibling.
    CurrentChild = Current;
    Current = Current->Parent;
    ChildVisited = true;
    return true;
}

bool TXML::GoToTop()
{
    // Stops at the hidden root; a failing GoToParent ends the climb.
    while (Current && Current != Root.get())
        if (!GoToParent())
            return false;
    return true;
}

bool TXML::ResetCurrentChild()
{
    ChildVisited = false;
    if (!Current)
        return Fail("ResetCurrentChild Error: CurrentChild = !");
    CurrentChild = Current->Children.First();
    return true;
}

bool TXML::FindChild(const std::string& name, bool startOver)
{
    // startOver selects the first child again and clears ChildVisited.
    if (startOver && !ResetCurrentChild())
        return false;
    if (!Current)
        return Fail("FindChild Error: Current = nil!");
    auto stepToSibling = [this] {
        TTag* next = nullptr;
        if (!CurrentChild->NextSibling(next))
            return Fail("FindChild Error: CurrentChild.Next failed!");
        CurrentChild = next;
        return true;
    };
    // A found or left child is stepped over, so repeated calls walk the matches. Example: with
    // children A, B, A, FindChild("A", true) selects the first A, and FindChild("A", false) passes
    // B and selects the second.
    if (ChildVisited && CurrentChild && !stepToSibling())
        return false;
    while (CurrentChild) {
        if (CurrentChild->Name == name) {
            ChildVisited = true;
            return true;
        }
        if (!stepToSibling())
            return false;
    }
    return false;
}

std::string TXML::GetText()
{
    // Reads the selected child, not Current.
    return NeedsSelection() ? CurrentChild->Text : std::string();
}

std::string TXML::GetAttribute(const std::string& name)
{
    return NeedsSelection() ? CurrentChild->Attributes.GetValue(name) : std::string();
}

int TXML::GetAttributeInt(const std::string& name)
{
    if (!NeedsSelection())
        return 0;
    std::string value = CurrentChild->Attributes.GetValue(name);
    const char* first = value.data();
    const char* last = first + value.size();
    // A leading "+" is skipped, as from_chars refuses it; blanks are not, so " 5" throws.
    if (first != last && *first == '+')
        ++first;
    int result = 0;
    auto [end, error] = std::from_chars(first, last, result);
    // A missing, empty or non-numeric value throws invalid_argument whatever QuietErrors says.
    if (value.empty() || error != std::errc() || end != last)
        throw std::invalid_argument("'" + value + "' is not a valid integer value");
    return result;
}

bool TXML::GetAttributeBool(const std::string& name)
{
    if (!NeedsSelection())
        return false;
    std::string value = CurrentChild->Attributes.GetValue(name);
    if (value.empty())
        return false;
    // "1", "10" and "TRUE" read as true; "yes" and "0" as false.
    return value[0] == '1' || LowerCase(value) == "true";
}

double TXML::GetAttributeFloat(const std::string& name)
{
    if (!NeedsSelection())
        return 0;
    std::string value = CurrentChild->Attributes.GetValue(name);
    // A decimal comma is accepted: "1,5" reads as 1.5.
    for (char& c : value)
        if (c == ',')
            c = '.';
    double result = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
        throw std::invalid_argument("'" + value + "' is not a valid floating point value");
    return result;
}

TXmlPoint TXML::GetAttributePoint(const std::string& name)
{
    if (!NeedsSelection())
        return {};
    std::string value = CurrentChild->Attributes.GetValue(name);
    // Splits at the first comma: "3,-4" gives {3, -4}; no comma gives {0, 0}.
    size_t comma = value.find(',');
    if (comma == npos)
        return {};
    auto toInt = [](const std::string& text) {
        auto number = ParseInteger(text);
        // A half that does not parse or does not fit an int becomes 0.
        return number && *number >= INT32_MIN && *number <= INT32_MAX ? int(*number) : 0;
    };
    return {toInt(value.substr(0, comma)), toInt(value.substr(comma + 1))};
}
