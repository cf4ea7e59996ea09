/*
 * Checks the helpers that build, search and read pugixml documents in memory. Documents come
 * either from NewXmlDocument and the Add functions or from literal text through Parse, and are
 * then queried by attribute, XPath or element name. Lookups that find nothing give a fallback,
 * zero, an empty list or a null node, and a malformed XPath is treated in the same way. The name
 * search also goes through SerialiseXml and ParseXml, so escaping is covered with it.
 */
#include "documents/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/xml_file.h"
#include "tests/documents/document_files.h"

namespace halvorn {
namespace {

using testing::Bytes;

// Reports a parse failure without stopping the test: ASSERT_TRUE cannot be used in a function that
// returns a value. The empty document returned then makes later lookups find null nodes instead of
// dereferencing an empty optional.
pugi::xml_document Parse(std::string_view text) {
    auto doc = ParseXml(Bytes(text));
    EXPECT_TRUE(doc.has_value()) << text;
    return doc ? std::move(*doc) : pugi::xml_document();
}

// The declaration has no sibling, so a new document has no root element until the caller adds one.
TEST(NewXmlDocument, HoldsOnlyTheDeclaration) {
    const pugi::xml_document doc = NewXmlDocument();
    const pugi::xml_node first = doc.first_child();
    ASSERT_EQ(first.type(), pugi::node_declaration);
    EXPECT_STREQ(first.name(), "xml");
    EXPECT_STREQ(first.attribute("version").value(), "1.0");
    EXPECT_STREQ(first.attribute("encoding").value(), "UTF-16");
    EXPECT_FALSE(first.next_sibling());
}

// The document is passed twice for the root because it is also the parent there. Setting X a
// second time must change its value where it stands: the order stays X, Y and X ends as 3.
TEST(AddElement, AppendsInOrderAndSetAttributeReplacesInPlace) {
    pugi::xml_document doc = NewXmlDocument();
    pugi::xml_node root = AddElement(doc, doc, "ROOT");
    AddTextElement(doc, root, "A", "first");
    AddElement(doc, root, "B");
    AddTextElement(doc, root, "C", "");
    SetAttribute(root, "X", "1");
    SetAttribute(root, "Y", "2");
    SetAttribute(root, "X", "3");

    std::vector<std::string> names;
    for (const pugi::xml_node child : root.children())
        names.push_back(child.name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(GetChildText(root, "A"), "first");
    EXPECT_FALSE(root.child("C").first_child()) << "an empty text adds no text node";
    EXPECT_STREQ(root.first_attribute().name(), "X");
    EXPECT_STREQ(root.first_attribute().value(), "3");
    EXPECT_STREQ(root.last_attribute().name(), "Y");
}

// The old element is the anchor for the insertion, so it has to be removed second: A B C becomes A
// N B C, then A N C.
TEST(InsertElementBefore, TakesTheOldElementsPlace) {
    pugi::xml_document doc = Parse("<R><A/><B/><C/></R>");
    const pugi::xml_node old = doc.child("R").child("B");
    InsertElementBefore(old, "N");
    RemoveElement(old);
    std::string order;
    for (const pugi::xml_node child : doc.child("R").children())
        order += child.name();
    EXPECT_EQ(order, "ANC");
}

// The fallback is for an absent attribute only, and it is an empty string unless given. A null
// node counts as having no attributes.
TEST(GetAttribute, GivesTheValueOrTheFallback) {
    const pugi::xml_document doc = Parse(R"(<R NAME="Oak" EMPTY=""/>)");
    const pugi::xml_node root = doc.child("R");
    EXPECT_EQ(GetAttribute(root, "NAME"), "Oak");
    EXPECT_EQ(GetAttribute(root, "EMPTY", "fallback"), "") << "present but empty is not missing";
    EXPECT_EQ(GetAttribute(root, "MISSING"), "");
    EXPECT_EQ(GetAttribute(root, "MISSING", "fallback"), "fallback");
    EXPECT_EQ(GetAttribute(root, "name", "x"), "x") << "names are case-sensitive";
    EXPECT_EQ(GetAttribute(pugi::xml_node(), "NAME", "none"), "none");
}

TEST(GetChildText, GivesTheFirstSelectedTextOrTheFallback) {
    // M mixes plain text, a child element and a CDATA section; its text is all three joined in
    // document order, "a" + "b" + "<c>".
    const pugi::xml_document doc = Parse(
        "<R><T>one</T><T>two</T><E/><M>a<I>b</I><![CDATA[<c>]]></M><S> 1 </S>"
        "<X>&lt;&amp;&quot;</X></R>");
    const pugi::xml_node root = doc.child("R");
    struct Case {
        std::string xpath;
        std::string expected;
    };
    // E exists without text and gives an empty string, while NONE selects nothing and gives the
    // fallback. The spaces in S are kept.
    for (const Case& c : {Case{"T", "one"}, Case{"//T", "one"}, Case{"E", ""}, Case{"M", "ab<c>"},
                          Case{"S", " 1 "}, Case{"X", "<&\""}, Case{"T[2]", "two"},
                          Case{"NONE", "fallback"}, Case{"!! not xpath", "fallback"}}) {
        SCOPED_TRACE(c.xpath);
        EXPECT_EQ(GetChildText(root, c.xpath, "fallback"), c.expected);
    }
    EXPECT_EQ(GetChildText(root, "NONE"), "");
}

// Reading stops at the first character that cannot continue the number: "29.6 W" gives 29.6, but
// "0,5" stops at the comma and gives 0. "1e39" is above the largest float, about 3.4e38, and gives
// 0 rather than infinity.
TEST(GetChildReal, ReadsTheFirstSelectedNumberOrZero) {
    const pugi::xml_document doc =
        Parse("<R><P>0.5000</P><W>word</W><E/><U>29.6 W</U><C>0,5</C><B>1e39</B><P>9</P></R>");
    const pugi::xml_node root = doc.child("R");
    struct Case {
        std::string xpath;
        float expected;
    };
    for (const Case& c : {Case{"P", 0.5f}, Case{"W", 0.0f}, Case{"E", 0.0f}, Case{"U", 29.6f},
                          Case{"C", 0.0f}, Case{"B", 0.0f}, Case{"MISSING", 0.0f}}) {
        SCOPED_TRACE(c.xpath);
        EXPECT_EQ(GetChildReal(root, c.xpath), c.expected);
    }
}

// The path spans both WATTS elements, so 100 follows 80.5. The word, the empty element and the
// value too large for a float are left out rather than added as zeros, and OTHER is not selected.
TEST(GetRealList, SkipsWhatIsNotANumberAndKeepsTheOrder) {
    const pugi::xml_document doc = Parse(
        "<M><WATTS><WATT>30</WATT><WATT>forty</WATT><WATT/><WATT>1e39</WATT><WATT>60</WATT>"
        "<OTHER>5</OTHER><WATT> 80.5 </WATT></WATTS><WATTS><WATT>100</WATT></WATTS></M>");
    EXPECT_EQ(GetRealList(doc.child("M"), "WATTS/WATT"),
              (std::vector<float>{30.0f, 60.0f, 80.5f, 100.0f}));
    EXPECT_TRUE(GetRealList(doc.child("M"), "NONE/WATT").empty());
    EXPECT_TRUE(GetRealList(doc.child("M"), "!! not xpath").empty());
}

/// Names as users type them: every character that could end or change a quoted literal.
const std::vector<std::string> kAwkwardNames = {
    "Plain",
    "Say \"Cheese\"",
    "O'Brien's Oak",
    "It's \"both\"",
    "<b>&amp; Co</b>",
    "a]\" or \"1\"=\"1",
    "",
    "Ünïcødé ✓",
};

// Each name is stored twice, with DEFAULT 1 before DEFAULT 0, so finding the second proves that
// all given attributes must match. Pasted into a quoted XPath literal, a name such as a]" or
// "1"="1 would change the query instead of being compared.
TEST(FindDescendant, MatchesNamesLiterallyWhateverTheyHold) {
    pugi::xml_document doc = NewXmlDocument();
    pugi::xml_node root = AddElement(doc, doc, "LIB");
    for (const std::string& name : kAwkwardNames) {
        for (const char* flag : {"1", "0"}) {
            pugi::xml_node e = AddElement(doc, root, "E");
            SetAttribute(e, "NAME", name);
            SetAttribute(e, "DEFAULT", flag);
        }
    }
    // Through a file, so the escaping on the way out and back is part of the check.
    auto reread = ParseXml(SerialiseXml(doc));
    ASSERT_TRUE(reread.has_value());
    for (const std::string& name : kAwkwardNames) {
        SCOPED_TRACE(name);
        const pugi::xml_node found =
            FindDescendant(*reread, "E", {{"NAME", name}, {"DEFAULT", "0"}});
        ASSERT_TRUE(found);
        EXPECT_EQ(GetAttribute(found, "NAME"), name);
        EXPECT_EQ(GetAttribute(found, "DEFAULT"), "0");
    }
    // The near misses are a prefix, the escaped spelling of a stored name, and a different case.
    // Comparison is on the whole unescaped value.
    EXPECT_FALSE(FindDescendant(*reread, "E", {{"NAME", "Say \"Cheese"}}));
    EXPECT_FALSE(FindDescendant(*reread, "E", {{"NAME", "Say &quot;Cheese&quot;"}}));
    EXPECT_FALSE(FindDescendant(*reread, "E", {{"NAME", "plain"}}));
}

// In pugixml a missing attribute reads as an empty value, so comparing values alone would return
// the first E, which has no NAME at all.
TEST(FindDescendant, MissingAttributeNeverMatches) {
    const pugi::xml_document doc = Parse(R"(<R><E/><E NAME=""/></R>)");
    const pugi::xml_node found = FindDescendant(doc, "E", {{"NAME", ""}});
    ASSERT_TRUE(found);
    EXPECT_TRUE(found.attribute("NAME"));
}

// Element 2 lies inside element 1 and comes directly after it, before the later siblings.
// ChildrenNamed looks one level down, which leaves 1 and 4.
TEST(DescendantsNamed, ListsInDocumentOrderAtAnyDepth) {
    const pugi::xml_document doc =
        Parse(R"(<R><T N="1"><T N="2"/></T><G><T N="3"/></G><T N="4"/></R>)");
    std::string order;
    for (const pugi::xml_node t : DescendantsNamed(doc, "T"))
        order += GetAttribute(t, "N");
    EXPECT_EQ(order, "1234");
    order.clear();
    for (const pugi::xml_node t : ChildrenNamed(doc.child("R"), "T"))
        order += GetAttribute(t, "N");
    EXPECT_EQ(order, "14");
}

// A walk that calls itself once per level could exhaust the stack at 100000 levels, so the text
// has to be gathered without such recursion.
TEST(TextContent, SurvivesDeepNesting) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "<a>";
    text += "deep";
    for (int i = 0; i < 100000; ++i)
        text += "</a>";
    const auto doc = ParseXml(Bytes(text));
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(TextContent(doc->first_child()), "deep");
}

}  // namespace
}  // namespace halvorn
