// The generic property page of a pipeline element.
#include "Player/Window/FilterPropertiesDialog.h"
#include "Settings/TextIds.h"

#include "Settings/Languages.h"
#include "qlib/Trace.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column indexes of the property table: name, editable value, type.
enum { colName, colValue, colType };
constexpr int MaxCaptionLength = 1023;

} // namespace

TFilterPropertiesDialog::TFilterPropertiesDialog(TMediaGraph& graph, const std::string& elementName, QWidget* owner)
    : QDialog(owner), FGraph(graph), FElementName(elementName)
{
    std::string caption = Language().GetText(Text::Properties) + ": " + elementName;
    // substr counts bytes of the std::string, so the title holds at most 1023 bytes.
    setWindowTitle(QString::fromStdString(caption.substr(0, MaxCaptionLength)));
    resize(560, 420);
    FTable = new QTableWidget(0, 3, this);
    FTable->setHorizontalHeaderLabels({"Property", "Value", "Type"});
    FTable->horizontalHeader()->setStretchLastSection(true);
    FTable->verticalHeader()->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTable);
    layout->addWidget(buttons);
    // itemChanged also fires for every setItem and setText made by code. FLoading filters those
    // out, so only edits the user makes in the value column reach Apply.
    connect(FTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!FLoading && item->column() == colValue)
            Apply(FTable->item(item->row(), colName)->text().toStdString(), item->text().toStdString());
    });
    Load();
}

void TFilterPropertiesDialog::Load()
{
    FLoading = true;
    // A snapshot of the element's properties, one table row each in the order returned.
    auto properties = FGraph.Properties(FElementName);
    FTable->setRowCount(int(properties.size()));
    for (int row = 0; row < int(properties.size()); ++row) {
        const auto& p = properties[row];
        auto* name = new QTableWidgetItem(QString::fromStdString(p.Name));
        // Name and type cells are enabled but neither selectable nor editable.
        name->setFlags(Qt::ItemIsEnabled);
        name->setToolTip(QString::fromStdString(p.Description));
        auto* value = new QTableWidgetItem(QString::fromStdString(p.Value));
        // Read-only values can be seen but not selected or edited.
        value->setFlags(p.Writable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled);
        // The type column marks read-only properties, for example "int (read-only)".
        auto* type = new QTableWidgetItem(QString::fromStdString(p.TypeName + (p.Writable ? "" : " (read-only)")));
        type->setFlags(Qt::ItemIsEnabled);
        FTable->setItem(row, colName, name);
        FTable->setItem(row, colValue, value);
        FTable->setItem(row, colType, type);
        // Removes any combo box left in the cell before one may be added again.
        FTable->removeCellWidget(row, colValue);
        // Writable properties with a list of choices get a combo box over the value cell.
        // textActivated fires only on a user's pick, not on setCurrentText, so the combo needs no
        // FLoading guard.
        if (p.Writable && !p.Choices.empty()) {
            auto* choices = new QComboBox(FTable);
            for (const auto& choice : p.Choices)
                choices->addItem(QString::fromStdString(choice));
            choices->setCurrentText(QString::fromStdString(p.Value));
            // The property name is captured by value because p refers into the local vector, which
            // is gone after Load.
            connect(choices, &QComboBox::textActivated, this,
                    [this, property = p.Name](const QString& text) { Apply(property, text.toStdString()); });
            FTable->setCellWidget(row, colValue, choices);
        }
    }
    FTable->resizeColumnsToContents();
    // Only from here on do cell edits trigger Apply.
    FLoading = false;
}

bool TFilterPropertiesDialog::Apply(const std::string& property, const std::string& value)
{
    // SetProperty reports whether the element accepted the value.
    bool done = FGraph.SetProperty(FElementName, property, value);
    if (!done)
        TraceLine("[TDShowPlayerFrame.ShowFilterProperties] Error = 80070057");
    // Show what the element holds now: the new value, or the old one after a refusal.
    FLoading = true;
    // Re-reads every property and rewrites each row whose name matches, so values the element
    // changed alongside are refreshed too.
    for (const auto& p : FGraph.Properties(FElementName)) {
        for (int row = 0; row < FTable->rowCount(); ++row) {
            if (FTable->item(row, colName)->text().toStdString() != p.Name)
                continue;
            FTable->item(row, colValue)->setText(QString::fromStdString(p.Value));
            // The combo box is moved to the same value as the cell.
            if (auto* choices = qobject_cast<QComboBox*>(FTable->cellWidget(row, colValue)))
                choices->setCurrentText(QString::fromStdString(p.Value));
        }
    }
    FLoading = false;
    return done;
}
