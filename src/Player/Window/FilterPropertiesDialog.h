// TFilterPropertiesDialog: the generic property page of one pipeline element: every property
// with its current value, the writable ones editable in place.
#pragma once

#include "Platform/Media/MediaGraph.h"

#include <QDialog>

#include <string>

class QTableWidget;

class TFilterPropertiesDialog : public QDialog {
public:
    TFilterPropertiesDialog(TMediaGraph& graph, const std::string& elementName, QWidget* owner = nullptr);

    // Applies a value typed for a property; false (and the shown value restored) when refused.
    bool Apply(const std::string& property, const std::string& value);
    QTableWidget* Table() const { return FTable; }

private:
    TMediaGraph& FGraph;
    std::string FElementName;
    QTableWidget* FTable = nullptr;
    bool FLoading = false;

    void Load();
};
