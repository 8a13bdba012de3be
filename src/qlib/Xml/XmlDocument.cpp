#include "qlib/Xml/XmlDocument.h"

#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

namespace {

constexpr auto npos = std::string::npos;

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
    size_t first = text.find('\n');
    if (first == npos || first == 0 || text[first - 1] == '\r')
        return text;
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result += '\r';
        result += text[i];
    }
    return result;
}

bool MatchesAt(const std::string& text, size_t position, const std::string& what, size_t length)
{
    return position + length <= text.size() && std::memcmp(text.data() + position, what.data(), length) == 0;
}

// Where the close form of an element starting before `start` stands, counting same-named
// elements inside it; npos when there is none. Only "<" positions can start a match, so the
// scan jumps from one to the next.
size_t FindCloseTag(const std::string& open, const std::string& close, const std::string& text, size_t start)
{
    if (text.size() < close.size())
        return npos;
    const size_t last = text.size() - close.size();
    int depth = 1;
    bool insideHead = false;
    for (size_t p = start; p <= last;) {
        if (insideHead) {
            size_t end = text.find('>', p);
            if (end == npos)
                return npos;
            if (end > p && text[end - 1] == '/') {
                if (end - 1 > last)
                    return npos;
                --depth;
            }
            insideHead = false;
            p = end + 1;
            continue;
        }
        const void* next = std::memchr(text.data() + p, '<', last + 1 - p);
        if (!next)
            return npos;
        p = size_t(static_cast<const char*>(next) - text.data());
        if (MatchesAt(text, p, close, close.size())) {
            if (--depth == 0)
                return p;
        } else if (MatchesAt(text, p, open, open.size())) {
            ++depth;
        } else if (MatchesAt(text, p, open, open.size() - 1) && p + open.size() - 1 < text.size() &&
                   text[p + open.size() - 1] == ' ') {
            ++depth;
            insideHead = true;
        }
        ++p;
    }
    return npos;
}

void WriteTag(const TTag& tag, int level, bool noIndent, const std::string& lineEnd, std::string& out)
{
    const std::string indent = noIndent ? std::string() : std::string(size_t(2 * level), ' ');
    std::string attributes;
    for (int i = 0; i < tag.Attributes.Count(); ++i) {
        const TAttribute* attribute = tag.Attributes.Items(i);
        if (i > 0)
            attributes += ' ';
        attributes += attribute->Name + "=\"" + EncodeEntities(attribute->Value, TEntitySet::Attribute) + "\"";
    }
    const std::string head = attributes.empty() ? tag.Name : tag.Name + " " + attributes;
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

} // namespace

std::string TTagAttribs::GetValue(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name == name)
            return Items(i)->Value;
    return {};
}

void TTagAttribs::SetValue(const std::string& name, const std::string& value)
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name == name) {
            Items(i)->Value = value;
            return;
        }
    Add(std::make_unique<TAttribute>(TAttribute{name, value}));
}

TTag::TTag(TTag* parent, std::string text, std::string name)
    : Parent(parent), Name(std::move(name)), Text(std::move(text))
{
}

bool TTag::NextSibling(TTag*& next) const
{
    next = nullptr;
    if (!Parent)
        return false;
    next = Parent->Children.Items(Parent->Children.IndexOf(this) + 1);
    return true;
}

std::string EncodeEntities(const std::string& text, TEntitySet set)
{
    std::string result = text;
    ReplaceAll(result, "&", "&amp;");
    ReplaceAll(result, "<", "&lt;");
    ReplaceAll(result, ">", "&gt;");
    if (set == TEntitySet::Attribute) {
        ReplaceAll(result, "'", "&apos;");
        ReplaceAll(result, "\"", "&quot;");
    }
    return result;
}

std::string DecodeEntities(const std::string& text, TEntitySet set)
{
    std::string result = text;
    if (set == TEntitySet::Attribute) {
        ReplaceAll(result, "&apos;", "'");
        ReplaceAll(result, "&quot;", "\"");
    }
    ReplaceAll(result, "&gt;", ">");
    ReplaceAll(result, "&lt;", "<");
    ReplaceAll(result, "&amp;", "&");
    return NormaliseLineBreaks(std::move(result));
}

std::string EscapeBreakTags(const std::string& text)
{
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
    Root = std::make_unique<TTag>(nullptr, "", "BogusRoot");
    Current = Root.get();
    CurrentChild = nullptr;
    ChildVisited = false;
}

bool TXML::Fail(const std::string& message, TTag* where)
{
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
    Root = std::make_unique<TTag>(nullptr, "", "BogusRoot");
    Current = nullptr;
    CurrentChild = nullptr;
    if (xml.size() > MaxDocumentSize)
        return Fail("XML document too large", Root.get());
    if (!ParseContent(*Root, xml, 0, xml.size(), 0)) {
        LastError = Root->LastError;
        return false;
    }
    if (Root->Children.Count() != 1) {
        LastError = "Invalid XML file, missing or multiple root tags";
        return false;
    }
    Current = Root.get();
    CurrentChild = Root->Children.First();
    return true;
}

// `limit` is the 1-based position of the enclosing close tag (the text's length for the root):
// a "<" too close to it belongs to that close tag.
bool TXML::ParseContent(TTag& element, const std::string& text, size_t start, size_t limit, int depth)
{
    if (text.empty())
        return Fail("Error: AXML = \"\"!", &element);
    if (depth > MaxDepth)
        return Fail("XML nesting too deep", &element);
    for (size_t position = start;;) {
        size_t open = text.find('<', position);
        if (open == npos)
            return true;
        if (text.size() < open + 4)
            return Fail("Too few characters after <", &element);
        if (limit < open + 4)
            return true;
        if (text[open + 1] == '?') {
            position = text.find("?>", open);
            if (position == npos)
                return Fail("Missing ?> tag", &element);
            continue;
        }
        if (text.compare(open + 1, 3, "!--") == 0) {
            size_t end = text.find("-->", open + 4);
            if (end == npos)
                return Fail("Missing --> tag", &element);
            position = end + 3;
            continue;
        }
        position = open;
        if (!ParseElement(element, text, position, limit, depth))
            return false;
    }
}

bool TXML::ParseElement(TTag& parent, const std::string& text, size_t& position, size_t limit, int depth)
{
    const size_t open = position;
    size_t headEnd = text.find_first_of(" >", open + 1);
    if (headEnd == npos)
        return Fail("Missing > char", &parent);
    std::string name, attributeText;
    bool empty;
    if (text[headEnd] == ' ') {
        name = text.substr(open + 1, headEnd - open - 1);
        size_t close = text.find('>', headEnd);
        if (close == npos)
            return Fail("Missing >", &parent);
        empty = text[close - 1] == '/';
        attributeText = text.substr(headEnd + 1, (empty ? close - 1 : close) - headEnd - 1);
        headEnd = close;
    } else {
        empty = text[headEnd - 1] == '/' && headEnd - 1 > open;
        name = text.substr(open + 1, headEnd - open - 1 - (empty ? 1 : 0));
    }
    if (name.size() > MaxTagNameLength)
        return Fail("Tag name too long", &parent);

    TTag& tag = *parent.Children.Add(std::make_unique<TTag>(&parent, "", name));
    for (size_t offset = 0;;) {
        size_t equals = attributeText.find('=', offset);
        if (equals == npos)
            break;
        size_t nameStart = offset;
        while (nameStart < equals && static_cast<unsigned char>(attributeText[nameStart]) <= ' ')
            ++nameStart;
        size_t valueEnd = equals + 2 <= attributeText.size() ? attributeText.find('"', equals + 2) : npos;
        if (valueEnd == npos)
            return Fail("Missing \"", &parent);
        tag.Attributes.SetValue(attributeText.substr(nameStart, equals - nameStart),
                                DecodeEntities(attributeText.substr(equals + 2, valueEnd - equals - 2),
                                               TEntitySet::Attribute));
        offset = valueEnd + 1;
    }

    position = headEnd + 1;
    if (empty)
        return true;
    const std::string closeForm = "</" + name + ">";
    size_t close = FindCloseTag("<" + name + ">", closeForm, text, position);
    if (close == npos)
        return Fail("Missing \"" + closeForm + "\"", &parent);
    if (text.find('<', position) >= close) {
        tag.Text = DecodeEntities(text.substr(position, close - position), TEntitySet::Element);
    } else if (!ParseContent(tag, text, position, close + 1, depth + 1)) {
        parent.LastError = tag.LastError;
        return false;
    }
    position = close + closeForm.size();
    return true;
}

bool TXML::LoadFromStream(std::istream* stream)
{
    if (!stream)
        return false;
    try {
        stream->clear();
        stream->seekg(0);
        std::string content((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
        if (stream->bad())
            throw EXMLException("the stream could not be read");
        std::string joined;
        joined.reserve(content.size() + content.size() / 32);
        for (const auto& line : SplitLines(content))
            joined += line + "\r\n";
        // A document that does not parse is a failure, also for a reader that asked for quiet
        // errors; the message stays in LastError.
        return LoadFromString(joined);
    } catch (const std::exception&) {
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
    if (TTag* top = Root->Children.First())
        WriteTag(*top, 0, noIndent, lineEnd, out);
    return out;
}

bool TXML::SaveToStream(std::ostream& stream, const std::string& prefix)
{
    try {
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
    CurrentChild = Current->Children.Add(std::make_unique<TTag>(Current, text, name));
    return true;
}

bool TXML::SetAttribute(const std::string& name, const std::string& value)
{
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
    CurrentChild = Current;
    Current = Current->Parent;
    ChildVisited = true;
    return true;
}

bool TXML::GoToTop()
{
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
    if (first != last && *first == '+')
        ++first;
    int result = 0;
    auto [end, error] = std::from_chars(first, last, result);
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
    return value[0] == '1' || LowerCase(value) == "true";
}

double TXML::GetAttributeFloat(const std::string& name)
{
    if (!NeedsSelection())
        return 0;
    std::string value = CurrentChild->Attributes.GetValue(name);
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
    size_t comma = value.find(',');
    if (comma == npos)
        return {};
    auto toInt = [](const std::string& text) {
        auto number = ParseInteger(text);
        return number && *number >= INT32_MIN && *number <= INT32_MAX ? int(*number) : 0;
    };
    return {toInt(value.substr(0, comma)), toInt(value.substr(comma + 1))};
}
