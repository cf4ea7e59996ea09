#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace halvorn {

// Building and querying the element trees of the program's documents. Texts are UTF-8 in
// memory; the file boundary (xml_file.h) converts. Element and attribute names are passed
// as they stand; the caller gives valid XML names.

/// The value of a `VERSION` attribute in documents written by this version.
inline constexpr std::string_view kDocumentVersion = "3.2.1.3";

/// An empty document holding only the declaration node (version "1.0", encoding "UTF-16");
/// the root element is appended by the caller with AddElement(doc, doc, name).
pugi::xml_document NewXmlDocument();

/// Creates the element `name` as the last child of `parent` (the document itself for the root)
/// and returns it. `doc` is the document that owns `parent`.
pugi::xml_node AddElement(pugi::xml_document& doc, pugi::xml_node parent, std::string_view name);

/// As AddElement, with `text` as the element's only content. An empty text adds no text node,
/// so the element is written as an empty element.
pugi::xml_node AddTextElement(pugi::xml_document& doc, pugi::xml_node parent, std::string_view name,
                              std::string_view text);

/// Creates the element `name` just before `sibling`, under the same parent, and returns it;
/// with RemoveElement this replaces an element in place.
pugi::xml_node InsertElementBefore(pugi::xml_node sibling, std::string_view name);

/// Removes `element` and everything below it from its parent.
void RemoveElement(pugi::xml_node element);

/// Sets the attribute `name` of `element` to `value`: replaces the value when the attribute
/// exists (its position stays), else appends the attribute after the others.
void SetAttribute(pugi::xml_node element, std::string_view name, std::string_view value);

/// The value of attribute `name` of `node` when the node has it (possibly empty), else
/// `fallback`.
std::string GetAttribute(pugi::xml_node node, std::string_view name,
                         std::string_view fallback = {});

/// The text content of a node: every text and CDATA section below it, in document order,
/// joined; the value for an attribute. Markup escapes are already resolved.
std::string TextContent(const pugi::xpath_node& node);

/// The text content of the first node (document order) that the XPath 1.0 expression selects
/// relative to `node`; possibly empty. `fallback` when nothing is selected or the expression
/// is not valid XPath.
std::string GetChildText(pugi::xml_node node, const std::string& xpath,
                         std::string_view fallback = {});

/// The first selected node's text read as a real number (ReadReal in text_values.h); 0 when
/// nothing is selected, the text is empty, or it does not read as a number.
float GetChildReal(pugi::xml_node node, const std::string& xpath);

/// One real number per selected node in document order; nodes whose text is empty or does not
/// read as a number are left out, the others keep their order.
std::vector<float> GetRealList(pugi::xml_node node, const std::string& xpath);

/// One expected attribute value for the literal lookups below. The value is compared byte
/// for byte and never becomes part of an expression, so names holding quotes, apostrophes or
/// markup characters match exactly themselves.
struct AttributeIs {
    std::string_view name;
    std::string_view value;
};

/// True when `element` has every listed attribute with exactly the listed value.
bool HasAttributes(pugi::xml_node element, std::initializer_list<AttributeIs> attributes);

/// The first element below `scope` (scope itself excluded), in document order, named `name`
/// and having the listed attributes; an empty node when there is none. Equivalent to the
/// XPath `.//name[@A="a" and @B="b"]` with literal values.
pugi::xml_node FindDescendant(pugi::xml_node scope, std::string_view name,
                              std::initializer_list<AttributeIs> attributes = {});

/// The first child element of `parent` named `name` with the listed attributes, or empty.
pugi::xml_node FindChild(pugi::xml_node parent, std::string_view name,
                         std::initializer_list<AttributeIs> attributes = {});

/// The first node below `scope` in document order for which `match` is true, or empty.
pugi::xml_node FindDescendantIf(pugi::xml_node scope,
                                const std::function<bool(pugi::xml_node)>& match);

/// Every element below `scope` named `name`, in document order (".//name").
std::vector<pugi::xml_node> DescendantsNamed(pugi::xml_node scope, std::string_view name);

/// The child elements of `parent` named `name`, in order ("name").
std::vector<pugi::xml_node> ChildrenNamed(pugi::xml_node parent, std::string_view name);

}  // namespace halvorn
