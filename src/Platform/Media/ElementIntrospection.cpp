// Element introspection over GObject's property specifications.
#include "Platform/Media/ElementIntrospection.h"

#include <map>
#include <string_view>

namespace {

using TParamList = std::unique_ptr<GParamSpec*, TGFreeRelease>;

// Properties every object has that are no setting of the element itself.
bool IsOwnProperty(const GParamSpec* param)
{
    return std::string_view(param->name) != "name" && std::string_view(param->name) != "parent";
}

bool IsEditable(const GParamSpec* param)
{
    return (param->flags & G_PARAM_WRITABLE) && !(param->flags & G_PARAM_CONSTRUCT_ONLY) && IsOwnProperty(param);
}

TParamList PropertiesOf(GstElement* element, guint& count)
{
    return TParamList(g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count));
}

std::string ValueText(const GValue* value)
{
    if (G_VALUE_HOLDS_STRING(value))
        return g_value_get_string(value) ? g_value_get_string(value) : "";
    if (G_VALUE_HOLDS_ENUM(value)) {
        GEnumClass* enumClass = G_ENUM_CLASS(g_type_class_ref(G_VALUE_TYPE(value)));
        GEnumValue* entry = g_enum_get_value(enumClass, g_value_get_enum(value));
        std::string text = entry ? entry->value_nick : std::to_string(g_value_get_enum(value));
        g_type_class_unref(enumClass);
        return text;
    }
    if (G_VALUE_HOLDS_BOOLEAN(value))
        return g_value_get_boolean(value) ? "true" : "false";
    TGText text(G_VALUE_HOLDS_OBJECT(value) || G_VALUE_HOLDS_POINTER(value) || G_VALUE_HOLDS_BOXED(value)
                    ? g_strdup_value_contents(value)
                    : gst_value_serialize(value));
    if (!text)
        text.reset(g_strdup_value_contents(value));
    return text ? text.get() : "";
}

// Every element below the pipeline with its readable name; an object name used twice is
// qualified by the name of its parent bin.
std::vector<std::pair<TElementRef, std::string>> NamedElements(GstElement* pipeline)
{
    std::vector<TElementRef> elements;
    FindInBin(pipeline, [&](GstElement* element) {
        elements.push_back(RefOf(element));
        return false;
    });
    std::map<std::string, int> uses;
    for (auto& element : elements)
        ++uses[GST_OBJECT_NAME(element.get())];
    std::vector<std::pair<TElementRef, std::string>> named;
    for (auto& element : elements) {
        std::string name = GST_OBJECT_NAME(element.get());
        GstObject* parent = GST_OBJECT_PARENT(element.get());
        if (uses[name] > 1 && parent)
            name = std::string(GST_OBJECT_NAME(parent)) + "/" + name;
        GstElementFactory* factory = gst_element_get_factory(element.get());
        const char* longName =
            factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME) : nullptr;
        std::string shown = std::string(longName ? longName : G_OBJECT_TYPE_NAME(element.get())) + " (" + name + ")";
        named.emplace_back(std::move(element), std::move(shown));
    }
    return named;
}

TElementRef FindByName(GstElement* pipeline, const std::string& name)
{
    for (auto& [element, shown] : NamedElements(pipeline))
        if (shown == name)
            return std::move(element);
    return nullptr;
}

} // namespace

TElementRef FindInBin(GstElement* bin, const std::function<bool(GstElement*)>& visit)
{
    if (!bin || !GST_IS_BIN(bin))
        return nullptr;
    TElementRef found;
    TIteratorRef iterator(gst_bin_iterate_recurse(GST_BIN(bin)));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(iterator.get(), &item)) {
        case GST_ITERATOR_OK: {
            auto* element = GST_ELEMENT(g_value_get_object(&item));
            if (visit(element)) {
                found = RefOf(element);
                done = true;
            }
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(iterator.get());
            break;
        default:
            done = true;
        }
    }
    g_value_unset(&item);
    return found;
}

std::string ElementName(GstElement* pipeline, GstElement* element)
{
    for (auto& [candidate, shown] : NamedElements(pipeline))
        if (candidate.get() == element)
            return shown;
    return {};
}

std::vector<TElementInfo> ListElements(GstElement* pipeline)
{
    std::vector<TElementInfo> elements;
    for (auto& [element, name] : NamedElements(pipeline)) {
        guint count = 0;
        TParamList params = PropertiesOf(element.get(), count);
        int writable = 0;
        for (guint i = 0; i < count; ++i)
            writable += IsEditable(params.get()[i]);
        elements.push_back({name, writable});
    }
    return elements;
}

std::vector<TPropertyInfo> ListProperties(GstElement* pipeline, const std::string& elementName)
{
    std::vector<TPropertyInfo> properties;
    TElementRef element = FindByName(pipeline, elementName);
    if (!element)
        return properties;
    guint count = 0;
    TParamList params = PropertiesOf(element.get(), count);
    for (guint i = 0; i < count; ++i) {
        GParamSpec* param = params.get()[i];
        if (!IsOwnProperty(param) || !(param->flags & G_PARAM_READABLE))
            continue;
        TPropertyInfo info;
        info.Name = param->name;
        info.Description = g_param_spec_get_blurb(param) ? g_param_spec_get_blurb(param) : "";
        info.TypeName = g_type_name(param->value_type);
        info.Writable = IsEditable(param);
        GValue value = G_VALUE_INIT;
        g_value_init(&value, param->value_type);
        g_object_get_property(G_OBJECT(element.get()), param->name, &value);
        info.Value = ValueText(&value);
        g_value_unset(&value);
        if (G_IS_PARAM_SPEC_ENUM(param)) {
            GEnumClass* enumClass = G_PARAM_SPEC_ENUM(param)->enum_class;
            for (guint k = 0; k < enumClass->n_values; ++k)
                info.Choices.push_back(enumClass->values[k].value_nick);
        } else if (G_IS_PARAM_SPEC_BOOLEAN(param)) {
            info.Choices = {"false", "true"};
        }
        properties.push_back(std::move(info));
    }
    return properties;
}

bool SetElementProperty(GstElement* pipeline, const std::string& elementName, const std::string& property,
                        const std::string& text)
{
    TElementRef element = FindByName(pipeline, elementName);
    if (!element)
        return false;
    GParamSpec* param = g_object_class_find_property(G_OBJECT_GET_CLASS(element.get()), property.c_str());
    if (!param || !IsEditable(param) || G_TYPE_IS_OBJECT(param->value_type))
        return false;
    bool done = false;
    GValue value = G_VALUE_INIT;
    g_value_init(&value, param->value_type);
    // g_param_value_validate answers true when it had to change the value: out of range.
    if (gst_value_deserialize(&value, text.c_str()) && !g_param_value_validate(param, &value)) {
        g_object_set_property(G_OBJECT(element.get()), param->name, &value);
        done = true;
    }
    g_value_unset(&value);
    return done;
}
