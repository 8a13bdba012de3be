// The pipeline's elements as the filter windows see them: readable unique names, properties
// as text, and a property set from its text form.
#pragma once

#include "Platform/Media/GstHandles.h"
#include "Platform/Media/MediaGraph.h"

#include <functional>
#include <string>
#include <vector>

// Visits every element below bin (depth first); the first one visit accepts, referenced.
TElementRef FindInBin(GstElement* bin, const std::function<bool(GstElement*)>& visit);

std::vector<TElementInfo> ListElements(GstElement* pipeline);
std::vector<TPropertyInfo> ListProperties(GstElement* pipeline, const std::string& elementName);
// False when the element or property is unknown, not writable or refuses the value.
bool SetElementProperty(GstElement* pipeline, const std::string& elementName, const std::string& property,
                        const std::string& text);
// The name ListElements gives element ("" when it is not in the pipeline).
std::string ElementName(GstElement* pipeline, GstElement* element);
