// The small XML reader and writer of our own files (update information, banners, the installer's
// project file and log): a tree of elements and a cursor that walks it one level at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Raised by a document created without QuietErrors.
class EXMLException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TAttribute {
    std::string Name;
    std::string Value;  // held decoded
};

// An ordered list that owns its items. Items arrive as unique pointers, so the same object
// cannot be added twice. IndexOf looks next to the position it found last, so that walking a
// long list sibling by sibling stays linear.
template <class T>
class TOwnedList {
public:
    int Count() const { return int(FItems.size()); }
    T* Items(int index) const { return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr; }
    T* First() const { return Items(0); }
    bool Empty() const { return FItems.empty(); }
    int IndexOf(const T* item) const
    {
        for (int guess : {FLastFound, FLastFound + 1})
            if (Items(guess) == item && item)
                return FLastFound = guess;
        for (int i = 0; i < Count(); ++i)
            if (FItems[size_t(i)].get() == item)
                return FLastFound = i;
        return -1;
    }
    void Clear() { FItems.clear(); }
    T* Add(std::unique_ptr<T> item)
    {
        FItems.push_back(std::move(item));
        return FItems.back().get();
    }

private:
    std::vector<std::unique_ptr<T>> FItems;
    mutable int FLastFound = 0;
};

class TTagAttribs : public TOwnedList<TAttribute> {
public:
    std::string GetValue(const std::string& name) const;       // first attribute of that name, or ""
    void SetValue(const std::string& name, const std::string& value);  // replaces the first, else appends
};

class TTag;

using TTagList = TOwnedList<TTag>;

// One element. Text is kept only for elements without children.
class TTag {
public:
    TTag(TTag* parent, std::string text, std::string name);

    TTag* Parent;
    std::string Name;
    std::string Text;
    TTagList Children;
    TTagAttribs Attributes;
    std::string LastError;  // the last parse error met in this element's content

    // The parent's child after this one (none after the last); false only without a parent.
    bool NextSibling(TTag*& next) const;
};

// Which entities a text is encoded with: attribute values also escape both quotes, tabs and
// line breaks.
enum class TEntitySet { Attribute, Element };

std::string EncodeEntities(const std::string& text, TEntitySet set);
// The five entities and character references decoded; anything else is left as it stands.
std::string DecodeEntities(const std::string& text);

// Downloaded text may carry "<br/>" inside element content; this keeps it as literal text.
std::string EscapeBreakTags(const std::string& text);

struct TXmlPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TXmlPoint&) const = default;
};

// The document: a hidden "BogusRoot" holding the document element, a current element and a
// selected child of it. Failing operations store LastError and return false (QuietErrors) or
// raise EXMLException.
class TXML {
public:
    // Input from the network is bounded: deeper or larger documents and longer tag names are
    // refused with LastError instead of exhausting the stack or the processor.
    static constexpr int MaxDepth = 100;
    static constexpr size_t MaxDocumentSize = 64 * 1024 * 1024;
    static constexpr size_t MaxTagNameLength = 1024;

    // Shows the stream errors ("Error of reading XML stream"); the programs point it at a
    // message box, the default writes a trace line.
    static std::function<void(const std::string& text, const std::string& caption)> ErrorBox;

    TXML(bool quietErrors, bool noIndent);

    std::unique_ptr<TTag> Root;
    TTag* Current = nullptr;
    TTag* CurrentChild = nullptr;
    bool ChildVisited = false;
    const bool QuietErrors;
    const bool NoIndent;
    std::string LastError;
    // Where the last refused document went wrong (1-based, in bytes; 0 when it did not).
    // LastError starts with the same place: "line 3, column 7: reason".
    int ErrorLine = 0;
    int ErrorColumn = 0;

    void Clear();
    bool LoadFromString(const std::string& xml);
    bool LoadFromStream(std::istream* stream);
    std::string SaveToString(bool noIndent, const std::string& lineEnd) const;
    bool SaveToStream(std::ostream& stream, const std::string& prefix);

    bool AddChild(const std::string& name, const std::string& text);
    bool SetAttribute(const std::string& name, const std::string& value);
    bool SetAttributeInt(const std::string& name, int value);
    bool SetAttributeFloat(const std::string& name, double value);

    bool GoToChild();
    bool GoToParent();
    bool GoToTop();
    bool ResetCurrentChild();
    bool FindChild(const std::string& name, bool startOver);

    std::string GetText();
    std::string GetAttribute(const std::string& name);
    int GetAttributeInt(const std::string& name);      // std::invalid_argument when not a number
    bool GetAttributeBool(const std::string& name);
    double GetAttributeFloat(const std::string& name);  // std::invalid_argument when not a number
    TXmlPoint GetAttributePoint(const std::string& name);

private:
    bool Fail(const std::string& message, TTag* where = nullptr);
    bool NeedsSelection();
};
