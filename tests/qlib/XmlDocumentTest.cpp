// The XML document: parsing our files' subset, the cursor, writing back, and hostile input.
#include "qlib/Xml/XmlDocument.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The document element's tree as a compact line: name[attr=value,...]{text}(children...)
std::string Shape(const TTag& tag)
{
    std::string out = tag.Name;
    if (!tag.Attributes.Empty()) {
        out += "[";
        for (int i = 0; i < tag.Attributes.Count(); ++i)
            out += (i ? "," : "") + tag.Attributes.Items(i)->Name + "=" + tag.Attributes.Items(i)->Value;
        out += "]";
    }
    if (!tag.Text.empty())
        out += "{" + tag.Text + "}";
    if (!tag.Children.Empty()) {
        out += "(";
        for (int i = 0; i < tag.Children.Count(); ++i)
            out += (i ? " " : "") + Shape(*tag.Children.Items(i));
        out += ")";
    }
    return out;
}

std::string Parsed(const std::string& text)
{
    TXML xml(true, false);
    if (!xml.LoadFromString(text))
        return "error: " + xml.LastError;
    return Shape(*xml.Root->Children.First());
}

} // namespace

TEST(XmlDocument, ParsesTheSubsetOurFilesUse)
{
    const struct {
        const char* Text;
        const char* Shape;
    } cases[] = {
        {"<a/>", "a"},
        {"<a x=\"1\"/>", "a[x=1]"},
        {"<a x=\"1\" y=\"two words\"></a>", "a[x=1,y=two words]"},
        {"<a x=\"1\" x=\"2\"/>", "a[x=2]"},
        {"<a><a>x</a></a>", "a(a{x})"},
        {"<a><a/></a>", "a(a)"},
        {"<a><a k=\"v\"/></a>", "a(a[k=v])"},
        {"<a><a k=\"v\">in</a><b>t</b></a>", "a(a[k=v]{in} b{t})"},
        {"<?xml version=\"1.0\"?><!-- c --><a><!-- <b/> --><b>t</b></a><!-- end -->", "a(b{t})"},
        {"lead <a>t</a> trail", "a{t}"},
        {"<a>&amp;lt;</a>", "a{&lt;}"},
        {"<a>&apos;</a>", "a{&apos;}"},
        {"<a v=\"&apos;&quot;&lt;\"/>", "a[v='\"<]"},
        {"<a>x<b>y</b>dropped</a>", "a(b{y})"},
        {"<a>one\ntwo\nthree</a>", "a{one\r\ntwo\r\nthree}"},
        {"<a>one\r\ntwo\nthree</a>", "a{one\r\ntwo\nthree}"},
        {"<a>  spaced  </a>", "a{  spaced  }"},
        {"<a/><b/>", "error: Invalid XML file, missing or multiple root tags"},
        {"no tags", "error: Invalid XML file, missing or multiple root tags"},
        {"", "error: Error: AXML = \"\"!"},
        {"<a><b></a>", "error: Missing \"</b>\""},
        {"<a x=\"1></a>", "error: Missing \""},
        {"<?xml <a/>", "error: Missing ?> tag"},
        {"<!-- <a/>", "error: Missing --> tag"},
        {"<a", "error: Too few characters after <"},
        {"<abcd", "error: Missing > char"},
        {"<a b", "error: Missing >"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.Text), c.Shape) << c.Text;
}

TEST(XmlDocument, ErrorsRaiseWithoutQuietErrorsExceptTheRootCount)
{
    TXML xml(false, false);
    EXPECT_THROW(xml.LoadFromString("<a><b></a>"), EXMLException);
    EXPECT_EQ(xml.LastError, "Missing \"</b>\"");
    EXPECT_THROW(xml.FindChild("b", false), EXMLException);  // a failed parse leaves no cursor
    EXPECT_FALSE(xml.LoadFromString("<a/><b/>"));
    EXPECT_EQ(xml.LastError, "Invalid XML file, missing or multiple root tags");
    EXPECT_THROW(xml.AddChild("", "x"), EXMLException);
    EXPECT_EQ(xml.LastError, "Empty tag names not allowed");
}

TEST(XmlDocument, CursorWalksChildrenInOrder)
{
    TXML xml(true, false);
    ASSERT_TRUE(xml.LoadFromString("<list><item n=\"1\"/><other/><item n=\"2\"><sub>s</sub></item>"
                                   "<item n=\"3\" on=\"TRUE\" f=\"2,5\" p=\"10,-4\"/></list>"));
    ASSERT_TRUE(xml.GoToChild());
    std::vector<int> seen;
    ASSERT_TRUE(xml.ResetCurrentChild());
    while (xml.FindChild("item", false)) {
        seen.push_back(xml.GetAttributeInt("n"));
        if (seen.back() == 2) {
            ASSERT_TRUE(xml.GoToChild());
            ASSERT_TRUE(xml.FindChild("sub", true));
            EXPECT_EQ(xml.GetText(), "s");
            ASSERT_TRUE(xml.GoToParent());  // the next FindChild goes on after item 2
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(xml.CurrentChild, nullptr);
    EXPECT_EQ(xml.GetText(), "");
    EXPECT_EQ(xml.LastError, "No child selected");

    ASSERT_TRUE(xml.FindChild("item", true));
    ASSERT_TRUE(xml.FindChild("item", false));
    ASSERT_TRUE(xml.FindChild("item", false));
    EXPECT_TRUE(xml.GetAttributeBool("on"));
    EXPECT_FALSE(xml.GetAttributeBool("missing"));
    EXPECT_DOUBLE_EQ(xml.GetAttributeFloat("f"), 2.5);
    EXPECT_EQ(xml.GetAttributePoint("p"), (TXmlPoint{10, -4}));
    EXPECT_EQ(xml.GetAttributePoint("f"), (TXmlPoint{2, 5}));
    EXPECT_EQ(xml.GetAttributePoint("n"), (TXmlPoint{0, 0}));
    EXPECT_THROW(xml.GetAttributeInt("on"), std::invalid_argument);
    EXPECT_THROW(xml.GetAttributeInt("missing"), std::invalid_argument);
    EXPECT_THROW(xml.GetAttributeFloat("p"), std::invalid_argument);

    ASSERT_TRUE(xml.GoToTop());
    EXPECT_EQ(xml.Current, xml.Root.get());
    EXPECT_FALSE(xml.GoToParent());
    EXPECT_EQ(xml.LastError, "Already at lowest level");
}

TEST(XmlDocument, BuildsAndWritesBack)
{
    TXML xml(true, false);
    ASSERT_TRUE(xml.AddChild("log", ""));
    EXPECT_FALSE(xml.AddChild("second", ""));
    EXPECT_EQ(xml.LastError, "Only one root tag allowed");
    EXPECT_FALSE(xml.SetAttribute("x", "1"));
    EXPECT_EQ(xml.LastError, "No tag is currently selected");
    ASSERT_TRUE(xml.GoToChild());
    ASSERT_TRUE(xml.SetAttribute("name", "a \"b\" & <c>"));
    ASSERT_TRUE(xml.SetAttributeInt("count", -3));
    ASSERT_TRUE(xml.SetAttributeFloat("ratio", 0.25));
    ASSERT_TRUE(xml.AddChild("file", "C:\\x & y"));
    ASSERT_TRUE(xml.AddChild("empty", ""));
    ASSERT_TRUE(xml.GoToChild());
    ASSERT_TRUE(xml.SetAttribute("k", "v"));
    ASSERT_TRUE(xml.GoToParent());
    xml.Current->Text = "dropped, the element has children";

    const std::string expected = "<log name=\"a &quot;b&quot; &amp; &lt;c&gt;\" count=\"-3\" ratio=\"0.25\">\n"
                                 "  <file>C:\\x &amp; y</file>\n"
                                 "  <empty k=\"v\"/>\n"
                                 "</log>\n";
    EXPECT_EQ(xml.SaveToString(false, "\n"), expected);
    EXPECT_EQ(xml.SaveToString(true, "|"), "<log name=\"a &quot;b&quot; &amp; &lt;c&gt;\" count=\"-3\" "
                                           "ratio=\"0.25\">|<file>C:\\x &amp; y</file>|<empty k=\"v\"/>|</log>|");

    std::stringstream stream;
    ASSERT_TRUE(xml.SaveToStream(stream, "\r\n"));
    EXPECT_EQ(stream.str().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<log ", 0), 0u);
    TXML back(true, false);
    ASSERT_TRUE(back.LoadFromStream(&stream));
    EXPECT_EQ(back.SaveToString(false, "\n"), expected);
    EXPECT_EQ(TXML(true, false).SaveToString(false, "\n"), "");
}

TEST(XmlDocument, StreamLoadReportsAFailedParse)
{
    std::stringstream stream("<a><b></a>");
    TXML xml(true, false);
    EXPECT_FALSE(xml.LoadFromStream(&stream));
    EXPECT_EQ(xml.LastError, "Missing \"</b>\"");
    EXPECT_FALSE(xml.LoadFromStream(nullptr));
}

TEST(XmlDocument, BreakTagsSurviveAsText)
{
    EXPECT_EQ(Parsed(EscapeBreakTags("<t>a<br/>b<BR/>c</t>")), "t{a<BR />b<BR />c}");
    EXPECT_EQ(EscapeBreakTags("a<BR />b"), "a<BR />b");
}

TEST(XmlDocument, HostileDocumentsAreRefusedQuickly)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    deep += "x";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    EXPECT_EQ(Parsed(deep), "error: XML nesting too deep");

    std::string unclosed = "<r>";
    for (int i = 0; i < 200000; ++i)
        unclosed += "<a x=\"1\">";
    unclosed += "</r>";
    EXPECT_EQ(Parsed(unclosed), "error: Missing \"</a>\"");

    std::string longName = "<" + std::string(2000000, '<') + ">";
    EXPECT_EQ(Parsed(longName), "error: Tag name too long");

    std::string wide = "<r>";
    for (int i = 0; i < 200000; ++i)
        wide += "<i n=\"" + std::to_string(i) + "\">t</i>";
    wide += "</r>";
    TXML xml(true, false);
    ASSERT_TRUE(xml.LoadFromString(wide));
    EXPECT_EQ(xml.Root->Children.First()->Children.Count(), 200000);

    // A quadratic scan of these documents would run into the test's time limit.
    EXPECT_EQ(Parsed(std::string(TXML::MaxDocumentSize + 1, ' ')), "error: XML document too large");
}

TEST(XmlCommand, PrintsAndReadsByPath)
{
    TempFolder folder;
    const std::string file = folder.Write("update.xml", "<?xml version=\"1.0\"?>\r\n<update><version major=\"2\">"
                                                        "2.1</version><url>http://example.invalid/</url></update>");
    auto print = RunProgram("qorva", {"xml", "print", file});
    EXPECT_EQ(print.ExitCode, 0) << print.Errors;
    EXPECT_EQ(print.Output, "<update>\n  <version major=\"2\">2.1</version>\n  <url>http://example.invalid/</url>\n"
                            "</update>\n");
    EXPECT_EQ(RunProgram("qorva", {"xml", "get", file, "update/version"}).Output, "2.1\n");
    EXPECT_EQ(RunProgram("qorva", {"xml", "get", file, "update/version", "major"}).Output, "2\n");

    const std::string broken = folder.Write("broken.xml", "<a><b></a>");
    const struct {
        std::vector<std::string> Arguments;
        int ExitCode;
        const char* Message;
    } cases[] = {
        {{"xml", "print", broken}, 1, "Missing \"</b>\""},
        {{"xml", "print", folder / "missing.xml"}, 1, "not a readable file"},
        {{"xml", "get", file, "update/nothing"}, 1, "no element"},
        {{"xml", "get", file, "other"}, 1, "no element"},
        {{"xml", "print"}, 2, "print takes one FILE"},
    };
    for (const auto& c : cases) {
        auto result = RunProgram("qorva", c.Arguments);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Arguments.back();
        EXPECT_NE(result.Errors.find(c.Message), std::string::npos) << result.Errors;
    }
}
