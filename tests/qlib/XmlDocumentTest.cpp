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
    // Builds the compact form recursively: attributes in their stored order, text only when it is
    // not empty, and children separated by one space, so "<a><a k=\"v\">in</a><b>t</b></a>"
    // becomes "a(a[k=v]{in} b{t})".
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

// Parses with the first constructor argument true, so a bad document makes LoadFromString return
// false instead of throwing, and the error text comes back prefixed with "error: " where a shape
// would be.
std::string Parsed(const std::string& text)
{
    TXML xml(true, false);
    if (!xml.LoadFromString(text))
        return "error: " + xml.LastError;
    // The loaded document hangs under Root, and the document element is Root's first child; a load
    // only succeeds with exactly one such element.
    return Shape(*xml.Root->Children.First());
}

} // namespace

// The expectations show these rules: attribute values turn tabs and line breaks into spaces but
// keep character references, text mixed with child elements is dropped, and a lone "\n" in text
// reads back as "\r\n" only when the text holds no "\r\n" already.
TEST(XmlDocument, ReadsWhatXmlAllowsInOurSubset)
{
    const struct {
        const char* Text;
        const char* Shape;
    } cases[] = {
        {"<a/>", "a"},
        {"<a x=\"1\"/>", "a[x=1]"},
        {"<a x=\"1\" y=\"two words\"></a>", "a[x=1,y=two words]"},
        {"<a b='xyz' c=\"1\"/>", "a[b=xyz,c=1]"},
        {"<a b='say \"hi\"' c=\"it's\"/>", "a[b=say \"hi\",c=it's]"},
        {"<a b = \"xyz\"/>", "a[b=xyz]"},
        {"<a b\t=\r\n'xyz'\n/>", "a[b=xyz]"},
        {"<files\n    ><file\tsrc=\"a\"\r\n      dest=\"b\"></file\n></files>", "files(file[src=a,dest=b])"},
        {"<a\r\n  x=\"1\"\ty=\"2\" />", "a[x=1,y=2]"},
        {"<a v=\"one\ttwo\r\nthree\nfour\"/>", "a[v=one two three four]"},
        {"<a v=\"&#9;&#10;&#x41;&#233;&#x20AC;\"/>", "a[v=\t\nA\xC3\xA9\xE2\x82\xAC]"},
        {"<a><a>x</a></a>", "a(a{x})"},
        {"<a><a/></a>", "a(a)"},
        {"<a><a k=\"v\"/></a>", "a(a[k=v])"},
        {"<a><a k=\"v\">in</a><b>t</b></a>", "a(a[k=v]{in} b{t})"},
        {"<?xml version=\"1.0\"?><!-- c --><a><!-- <b/> --><b>t</b></a><!-- end -->", "a(b{t})"},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<a/>\n", "a"},
        {"<?xml-stylesheet href=\"s.css\"?><a><?pi data?>t</a>", "a{t}"},
        {"<a><![CDATA[<b>&amp; ]] > ]]></a>", "a{<b>&amp; ]] > }"},
        {"<a>x<![CDATA[<y>]]>z&lt;</a>", "a{x<y>z<}"},
        {"<a>&amp;lt;</a>", "a{&lt;}"},
        {"<a>&lt;&gt;&amp;&apos;&quot; &#65;&#x42;</a>", "a{<>&'\" AB}"},
        {"<a v=\"&apos;&quot;&lt;\"/>", "a[v='\"<]"},
        {"<a>a > b</a>", "a{a > b}"},
        {"<_x.y-z:w _1=\"\"/>", "_x.y-z:w[_1=]"},
        {"<a>x<b>y</b>dropped</a>", "a(b{y})"},
        {"<a>one\ntwo\nthree</a>", "a{one\r\ntwo\r\nthree}"},
        {"<a>one\r\ntwo\nthree</a>", "a{one\r\ntwo\nthree}"},
        {"<a>  spaced  </a>", "a{  spaced  }"},
        {"<a></a >", "a"},
    };
    // Each failing case prints its input so the broken row can be found among the many.
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.Text), c.Shape) << c.Text;
}

// Each row gives the 1-based line and column the parser reports and a piece of the reason that
// must appear somewhere in LastError.
TEST(XmlDocument, RefusesMalformedDocumentsWithTheirPlace)
{
    const struct {
        const char* Text;
        int Line;
        int Column;
        const char* Reason;
    } cases[] = {
        {"<a b=xyz\"/>", 1, 6, "the value of attribute \"b\" is not in quotes"},
        {"<a b='x\"/>", 1, 6, "the value of attribute \"b\" is not closed"},
        {"<a x=\"1></a>", 1, 9, "\"<\" in the value of attribute \"x\" must be written &lt;"},
        {"<a b=\"1\"c=\"2\"/>", 1, 9, "expected a blank"},
        {"<a b/>", 1, 5, "attribute \"b\" has no \"=\""},
        {"<a\n b=\"1\"\n b=\"2\"/>", 3, 2, "attribute \"b\" appears twice"},
        {"<a b=\"<\"/>", 1, 7, "\"<\" in the value of attribute \"b\" must be written &lt;"},
        {"<a>\n<b></a>", 2, 4, "</a> where </b> was expected (<b> is on line 2)"},
        {"<r>\n<components>\n<components/>\n<components></components>\n</r>", 5, 1,
         "</r> where </components> was expected (<components> is on line 2)"},
        {"<a>\n  <b>\n", 2, 3, "<b> is not closed"},
        {"<a>x</a></b>", 1, 9, "</b> closes no element"},
        {"<a>fish & chips</a>", 1, 9, "a bare \"&\" must be written &amp;"},
        {"<a>&nbsp;</a>", 1, 4, "unknown entity &nbsp;"},
        {"<a v=\"&#0;\"/>", 1, 7, "&#0; is not a character XML allows"},
        {"<a>&#xD800;</a>", 1, 4, "&#xD800; is not a character XML allows"},
        {"<a>&#x110000;</a>", 1, 4, "is not a character XML allows"},
        {"<a>1 < 2</a>", 1, 6, "\"<\" starts no tag"},
        {"<a>]]></a>", 1, 4, "\"]]>\" is not allowed in text"},
        {"<a>\x01</a>", 1, 4, "control character 0x01 is not allowed"},
        {"<1a/>", 1, 1, "\"<\" starts no tag"},
        {"<a/ >", 1, 3, "expected a blank, \">\" or \"/>\""},
        {"<a b=\"1\"", 1, 1, "the start tag <a> is not closed"},
        {"lead <a>t</a>", 1, 1, "text outside the document element"},
        {"<a/>\ntrail", 2, 1, "text outside the document element"},
        {"<a/>\n<b/>", 2, 1, "Invalid XML file, missing or multiple root tags"},
        {"no tags", 1, 1, "text outside the document element"},
        {"<!-- only a comment -->", 1, 24, "Invalid XML file, missing or multiple root tags"},
        {"<a><!-- a -- b --></a>", 1, 11, "\"--\" inside a comment"},
        {"<!-- <a/>", 1, 1, "the comment is not closed"},
        {"<a><![CDATA[x</a>", 1, 4, "the CDATA section is not closed"},
        {"<![CDATA[x]]><a/>", 1, 1, "CDATA outside the document element"},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", 1, 1, "document type declarations are not supported"},
        {"<a><!ELEMENT a ANY></a>", 1, 4, "\"<!\" starts no comment or CDATA section"},
        {"<a/>\n<?xml version=\"1.0\"?>", 2, 1, "the XML declaration may only stand at the start"},
        {"<?xml encoding=\"UTF-8\"?><a/>", 1, 7, "\"encoding\" is out of place in the XML declaration"},
        {"<?xml version=\"2.0\"?><a/>", 1, 7, "XML version 2.0 is not supported"},
        {"<?xml version=\"1.0\" <a/>", 1, 21, "expected an attribute name"},
        {"<?pi <a/>", 1, 1, "the processing instruction is not closed"},
        {"<a></a b>", 1, 8, "expected \">\" to end </a>"},
    };
    for (const auto& c : cases) {
        TXML xml(true, false);
        EXPECT_FALSE(xml.LoadFromString(c.Text)) << c.Text;
        EXPECT_EQ(xml.ErrorLine, c.Line) << c.Text << "\n" << xml.LastError;
        EXPECT_EQ(xml.ErrorColumn, c.Column) << c.Text << "\n" << xml.LastError;
        EXPECT_NE(xml.LastError.find(c.Reason), std::string::npos) << c.Text << "\n" << xml.LastError;
        // rfind with position 0 is a starts-with test, so every positioned error must begin with
        // "line N, column M".
        EXPECT_EQ(xml.LastError.rfind("line " + std::to_string(c.Line) + ", column ", 0), 0u) << xml.LastError;
        // After a failed load, Current is null, so the cursor cannot point into a half-built tree.
        EXPECT_EQ(xml.Current, nullptr);
    }
    // An empty input fails before any position is counted, so its message has no line and column
    // prefix.
    EXPECT_EQ(Parsed(""), "error: Error: AXML = \"\"!");
}

TEST(XmlDocument, WrittenDocumentsReadBackAsTheyWere)
{
    TXML xml(true, false);
    ASSERT_TRUE(xml.AddChild("r", ""));
    ASSERT_TRUE(xml.GoToChild());
    // The first test shows that a literal tab or line break in an attribute value reads back as a
    // space. This equality holds only if saving writes them in a form that survives reading, and
    // it must also write the quotes, "&", "<" and "]]>" in such a form.
    const std::string value = "tab\there, lines\r\nand\nquotes ' \" & <x> ]]>";
    ASSERT_TRUE(xml.SetAttribute("v", value));
    ASSERT_TRUE(xml.AddChild("t", "a ]]> b & <c>"));
    TXML back(true, false);
    // Passing false to SaveToString gives indented lines; the second argument is the line ending
    // written between them.
    ASSERT_TRUE(back.LoadFromString(xml.SaveToString(false, "\r\n"))) << back.LastError;
    ASSERT_TRUE(back.GoToChild());
    EXPECT_EQ(back.Current->Attributes.GetValue("v"), value);
    ASSERT_TRUE(back.FindChild("t", true));
    EXPECT_EQ(back.GetText(), "a ]]> b & <c>");
}

TEST(XmlDocument, ErrorsRaiseWithoutQuietErrorsExceptTheRootCount)
{
    // Passing false as the first constructor argument makes parse and cursor errors throw
    // EXMLException, with LastError still set.
    TXML xml(false, false);
    EXPECT_THROW(xml.LoadFromString("<a><b></a>"), EXMLException);
    EXPECT_EQ(xml.LastError, "line 1, column 7: </a> where </b> was expected (<b> is on line 1)");
    EXPECT_THROW(xml.FindChild("b", false), EXMLException);  // a failed parse leaves no cursor
    // The root-count failure returns false even here instead of throwing.
    EXPECT_FALSE(xml.LoadFromString("<a/><b/>"));
    EXPECT_EQ(xml.LastError, "line 1, column 5: Invalid XML file, missing or multiple root tags");
    EXPECT_THROW(xml.AddChild("", "x"), EXMLException);
    EXPECT_EQ(xml.LastError, "Empty tag names not allowed");
}

// Reading "2,5" as 2.5 shows that float attributes take a comma as the decimal mark. A point
// attribute splits a value on its comma into x and y, and gives {0, 0} when the value has no
// comma.
TEST(XmlDocument, CursorWalksChildrenInOrder)
{
    TXML xml(true, false);
    ASSERT_TRUE(xml.LoadFromString("<list><item n=\"1\"/><other/><item n=\"2\"><sub>s</sub></item>"
                                   "<item n=\"3\" on=\"TRUE\" f=\"2,5\" p=\"10,-4\"/></list>"));
    ASSERT_TRUE(xml.GoToChild());
    std::vector<int> seen;
    // ResetCurrentChild makes the next FindChild(..., false) search from the first child.
    // FindChild(..., true) always starts from the first child, and FindChild(..., false) goes on
    // after the current child.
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
    // The loop ends when no further "item" is found, and that failed search leaves no child
    // selected, so GetText fails.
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
    // Integer and float reads throw std::invalid_argument for an empty or non-numeric value. The
    // bool read returns false for a missing attribute instead.
    EXPECT_THROW(xml.GetAttributeInt("on"), std::invalid_argument);
    EXPECT_THROW(xml.GetAttributeInt("missing"), std::invalid_argument);
    EXPECT_THROW(xml.GetAttributeFloat("p"), std::invalid_argument);

    ASSERT_TRUE(xml.GoToTop());
    EXPECT_EQ(xml.Current, xml.Root.get());
    // At Root the cursor has no parent, so GoToParent fails.
    EXPECT_FALSE(xml.GoToParent());
    EXPECT_EQ(xml.LastError, "Already at lowest level");
}

TEST(XmlDocument, BuildsAndWritesBack)
{
    TXML xml(true, false);
    ASSERT_TRUE(xml.AddChild("log", ""));
    // Root may hold one element only, and while Current is Root there is no tag to take
    // attributes, so both calls fail until GoToChild steps into "log".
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
    // The expected output shows that text set on an element with children is not written.
    xml.Current->Text = "dropped, the element has children";

    // Attributes keep the order they were set in. In values, quotes, "&", "<" and ">" are escaped;
    // in text, "&" is escaped. An element without children or text is written self-closed.
    const std::string expected = "<log name=\"a &quot;b&quot; &amp; &lt;c&gt;\" count=\"-3\" ratio=\"0.25\">\n"
                                 "  <file>C:\\x &amp; y</file>\n"
                                 "  <empty k=\"v\"/>\n"
                                 "</log>\n";
    EXPECT_EQ(xml.SaveToString(false, "\n"), expected);
    // When the first argument is true, nothing is indented, and the line ending still follows
    // every line, even the last.
    EXPECT_EQ(xml.SaveToString(true, "|"), "<log name=\"a &quot;b&quot; &amp; &lt;c&gt;\" count=\"-3\" "
                                           "ratio=\"0.25\">|<file>C:\\x &amp; y</file>|<empty k=\"v\"/>|</log>|");

    std::stringstream stream;
    ASSERT_TRUE(xml.SaveToStream(stream, "\r\n"));
    // Only SaveToStream puts the XML declaration first; SaveToString starts at the document
    // element.
    EXPECT_EQ(stream.str().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<log ", 0), 0u);
    TXML back(true, false);
    ASSERT_TRUE(back.LoadFromStream(&stream));
    EXPECT_EQ(back.SaveToString(false, "\n"), expected);
    // A document with no element saves to an empty string and not to an empty tag.
    EXPECT_EQ(TXML(true, false).SaveToString(false, "\n"), "");
}

TEST(XmlDocument, StreamLoadReportsAFailedParse)
{
    std::stringstream stream("<a><b></a>");
    TXML xml(true, false);
    EXPECT_FALSE(xml.LoadFromStream(&stream));
    EXPECT_EQ(xml.LastError, "line 1, column 7: </a> where </b> was expected (<b> is on line 1)");
    // A null stream fails instead of being read.
    EXPECT_FALSE(xml.LoadFromStream(nullptr));
}

TEST(XmlDocument, BreakTagsSurviveAsText)
{
    // After EscapeBreakTags, "<br/>" and "<BR/>" both parse as literal "<BR />" inside the text
    // rather than as child elements. Child elements would drop the text around them, as the first
    // test shows.
    EXPECT_EQ(Parsed(EscapeBreakTags("<t>a<br/>b<BR/>c</t>")), "t{a<BR />b<BR />c}");
    // Input already spelled "<BR />" passes through unchanged.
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
    // One hundred "<a>" tags fill 300 columns, so column 301 is where the 101st nested element
    // starts; that is the first depth that gets refused.
    EXPECT_EQ(Parsed(deep), "error: line 1, column 301: XML nesting too deep");

    std::string unclosed = "<r>";
    for (int i = 0; i < 200000; ++i)
        unclosed += "<a x=\"1\"/>";
    unclosed += "</a>";
    // "<r>" is 3 columns and each "<a x=\"1\"/>" is 10, so the stray "</a>" starts at column 3 +
    // 2000000 + 1 = 2000004.
    EXPECT_EQ(Parsed(unclosed), "error: line 1, column 2000004: </a> where </r> was expected (<r> is on line 1)");

    // The over-long name is reported at the "<" that opens the tag.
    EXPECT_EQ(Parsed("<" + std::string(2000000, 'n') + ">"), "error: line 1, column 1: Tag name too long");

    std::string attributes = "<a";
    for (int i = 0; i < 300000; ++i)
        attributes += " n" + std::to_string(i) + "=''";
    // The appended text starts with a space at column size + 1, so the duplicate name "n7" starts
    // at column size + 2. Finding it among 300000 earlier attributes must not scan them all for
    // each new one.
    EXPECT_EQ(Parsed(attributes + " n7=''/>"), "error: line 1, column " + std::to_string(attributes.size() + 2) +
                                                    ": attribute \"n7\" appears twice");

    std::string wide = "<r>";
    for (int i = 0; i < 200000; ++i)
        wide += "<i n=\"" + std::to_string(i) + "\">t</i>";
    wide += "</r>";
    TXML xml(true, false);
    ASSERT_TRUE(xml.LoadFromString(wide));
    // Each of the 200000 siblings is kept under the document element, so a wide document is not
    // mistaken for a hostile one.
    EXPECT_EQ(xml.Root->Children.First()->Children.Count(), 200000);

    // A quadratic scan of these documents would run into the test's time limit.
    EXPECT_EQ(Parsed(std::string(TXML::MaxDocumentSize + 1, ' ')), "error: XML document too large");
}

TEST(XmlCommand, PrintsAndReadsByPath)
{
    TempFolder folder;
    const std::string file = folder.Write("update.xml", "<?xml version=\"1.0\"?>\r\n<update><version major=\"2\">"
                                                        "2.1</version><url>http://example.invalid/</url></update>");
    // Runs the built command-line program. "xml print" writes the document back indented with "\n"
    // line endings and without the XML declaration it was read with.
    auto print = RunProgram("qorva", {"xml", "print", file});
    EXPECT_EQ(print.ExitCode, 0) << print.Errors;
    EXPECT_EQ(print.Output, "<update>\n  <version major=\"2\">2.1</version>\n  <url>http://example.invalid/</url>\n"
                            "</update>\n");
    // "xml get" follows a slash-separated path from the document element and prints the element's
    // text, or the value of the named attribute when one is given.
    EXPECT_EQ(RunProgram("qorva", {"xml", "get", file, "update/version"}).Output, "2.1\n");
    EXPECT_EQ(RunProgram("qorva", {"xml", "get", file, "update/version", "major"}).Output, "2\n");

    const std::string broken = folder.Write("broken.xml", "<a><b></a>");
    const struct {
        std::vector<std::string> Arguments;
        int ExitCode;
        const char* Message;
    } cases[] = {
        {{"xml", "print", broken}, 1, "line 1, column 7: </a> where </b> was expected"},
        {{"xml", "print", folder / "missing.xml"}, 1, "not a readable file"},
        {{"xml", "get", file, "update/nothing"}, 1, "no element"},
        {{"xml", "get", file, "other"}, 1, "no element"},
        {{"xml", "print"}, 2, "print takes one FILE"},
    };
    // Missing files, parse errors and paths that match no element exit with 1, and a wrong number
    // of arguments exits with 2. The message is looked for in standard error.
    for (const auto& c : cases) {
        auto result = RunProgram("qorva", c.Arguments);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Arguments.back();
        EXPECT_NE(result.Errors.find(c.Message), std::string::npos) << result.Errors;
    }
}
