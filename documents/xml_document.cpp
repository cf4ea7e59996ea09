#include "documents/xml_document.h"

#include "documents/text_values.h"

namespace halvorn {

namespace {

/// Joins the text and CDATA nodes below `node` in document order. Iterative, so a deeply
/// nested (damaged or hostile) file cannot exhaust the stack.
void AppendText(pugi::xml_node node, std::string& text) {
    pugi::xml_node current = node.first_child();
    while (current) {
        if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata) {
            text += current.value();
        }
        if (current.type() == pugi::node_element && current.first_child()) {
            current = current.first_child();
            continue;
        }
        while (current && current != node && !current.next_sibling())
            current = current.parent();
        if (!current || current == node)
            break;
        current = current.next_sibling();
    }
}

bool IsElementNamed(pugi::xml_node node, std::string_view name) {
    return node.type() == pugi::node_element && name == node.name();
}

/// The first node an expression selects, or an empty xpath_node for nothing or for text that
/// is not a valid expression.
pugi::xpath_node SelectFirst(pugi::xml_node node, const std::string& xpath) {
    try {
        return node.select_node(xpath.c_str());
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}

pugi::xpath_node_set SelectAll(pugi::xml_node node, const std::string& xpath) {
    try {
        pugi::xpath_node_set nodes = node.select_nodes(xpath.c_str());
        nodes.sort();
        return nodes;
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}

bool Selected(const pugi::xpath_node& node) {
    return node.node() || node.attribute();
}

}  // namespace

pugi::xml_document NewXmlDocument() {
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-16");
    return doc;
}

pugi::xml_node AddElement(pugi::xml_document& /*doc*/, pugi::xml_node parent,
                          std::string_view name) {
    return parent.append_child(std::string(name).c_str());
}

pugi::xml_node AddTextElement(pugi::xml_document& doc, pugi::xml_node parent, std::string_view name,
                              std::string_view text) {
    pugi::xml_node element = AddElement(doc, parent, name);
    if (!text.empty())
        element.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    return element;
}

pugi::xml_node InsertElementBefore(pugi::xml_node sibling, std::string_view name) {
    pugi::xml_node element = sibling.parent().insert_child_before(pugi::node_element, sibling);
    element.set_name(std::string(name).c_str());
    return element;
}

void RemoveElement(pugi::xml_node element) {
    element.parent().remove_child(element);
}

void SetAttribute(pugi::xml_node element, std::string_view name, std::string_view value) {
    const std::string key(name);
    pugi::xml_attribute attribute = element.attribute(key.c_str());
    if (!attribute)
        attribute = element.append_attribute(key.c_str());
    attribute.set_value(std::string(value).c_str());
}

std::string GetAttribute(pugi::xml_node node, std::string_view name, std::string_view fallback) {
    const pugi::xml_attribute attribute = node.attribute(std::string(name).c_str());
    return attribute ? std::string(attribute.value()) : std::string(fallback);
}

std::string TextContent(const pugi::xpath_node& node) {
    if (node.attribute())
        return node.attribute().value();
    const pugi::xml_node n = node.node();
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
        return n.value();
    std::string text;
    AppendText(n, text);
    return text;
}

std::string GetChildText(pugi::xml_node node, const std::string& xpath, std::string_view fallback) {
    const pugi::xpath_node selected = SelectFirst(node, xpath);
    return Selected(selected) ? TextContent(selected) : std::string(fallback);
}

float GetChildReal(pugi::xml_node node, const std::string& xpath) {
    const pugi::xpath_node selected = SelectFirst(node, xpath);
    return Selected(selected) ? ReadRealOrZero(TextContent(selected)) : 0.0f;
}

std::vector<float> GetRealList(pugi::xml_node node, const std::string& xpath) {
    std::vector<float> values;
    for (const pugi::xpath_node& selected : SelectAll(node, xpath)) {
        if (const auto value = ReadReal(TextContent(selected)))
            values.push_back(*value);
    }
    return values;
}

bool HasAttributes(pugi::xml_node element, std::initializer_list<AttributeIs> attributes) {
    for (const AttributeIs& expected : attributes) {
        const pugi::xml_attribute attribute = element.attribute(std::string(expected.name).c_str());
        if (!attribute || expected.value != attribute.value())
            return false;
    }
    return true;
}

pugi::xml_node FindDescendant(pugi::xml_node scope, std::string_view name,
                              std::initializer_list<AttributeIs> attributes) {
    return scope.find_node([&](pugi::xml_node node) {
        return IsElementNamed(node, name) && HasAttributes(node, attributes);
    });
}

pugi::xml_node FindChild(pugi::xml_node parent, std::string_view name,
                         std::initializer_list<AttributeIs> attributes) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (IsElementNamed(child, name) && HasAttributes(child, attributes))
            return child;
    }
    return {};
}

pugi::xml_node FindDescendantIf(pugi::xml_node scope,
                                const std::function<bool(pugi::xml_node)>& match) {
    return scope.find_node([&](pugi::xml_node node) { return match(node); });
}

std::vector<pugi::xml_node> DescendantsNamed(pugi::xml_node scope, std::string_view name) {
    std::vector<pugi::xml_node> found;
    struct Collector : pugi::xml_tree_walker {
        std::string_view wanted;
        std::vector<pugi::xml_node>* out = nullptr;
        bool for_each(pugi::xml_node& node) override {
            if (IsElementNamed(node, wanted))
                out->push_back(node);
            return true;
        }
    } collector;
    collector.wanted = name;
    collector.out = &found;
    scope.traverse(collector);
    return found;
}

std::vector<pugi::xml_node> ChildrenNamed(pugi::xml_node parent, std::string_view name) {
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (IsElementNamed(child, name))
            found.push_back(child);
    }
    return found;
}

}  // namespace halvorn
