// Fuzz target: the XML document on arbitrary bytes, then walked and written back.
#include "qlib/Xml/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Visits every child at the current level and recurses into each; the depth check stops recursion
// one level beyond TXML::MaxDepth.
void Walk(TXML& xml, int depth)
{
    if (depth > TXML::MaxDepth + 1)
        return;
    while (xml.FindChild(xml.CurrentChild ? xml.CurrentChild->Name : "", false)) {
        (void)xml.GetText();
        (void)xml.GetAttributeBool("a");
        (void)xml.GetAttributePoint("p");
        // GoToParent after the recursion restores the level, so the loop carries on among the
        // siblings.
        if (xml.GoToChild()) {
            Walk(xml, depth + 1);
            xml.GoToParent();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TXML xml(true, false);
    if (xml.LoadFromString(EscapeBreakTags(text))) {
        // The text is written before the walk; parsing it again checks only that written output
        // does not crash the parser.
        std::string written = xml.SaveToString(false, "\r\n");
        Walk(xml, 0);
        TXML again(true, false);
        again.LoadFromString(written);
    }
    return 0;
}
