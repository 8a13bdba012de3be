// TInfraredActionList: the user's remote-control assignments, each a button name that runs
// one command of the ActionTable.
#pragma once

#include "Settings/QorvaSettings.h"

#include <optional>
#include <string>

class TInfraredActionList {
public:
    int Count() const { return int(FItems.size()); }
    // Empty when i is out of range.
    std::string Name(int i) const;
    // -1 when i is out of range.
    int ActionId(int i) const;
    void Clear() { FItems.clear(); }
    // Keeps the existing assignment when name (compared without case) is already there.
    bool AddAssignment(const std::string& name, int actionId);
    // -1 when absent; names compared without regard to case.
    int IndexOfName(const std::string& name) const;
    bool RemoveAssignment(const std::string& name);
    void Assign(const TInfraredActionList& other);
    // The action of the first entry named exactly buttonName (case counts); none when absent.
    std::optional<int> ActionOfButton(const std::string& buttonName) const;

    // The settings' form of the list.
    const TInfraredAssignments& Items() const { return FItems; }
    void SetItems(const TInfraredAssignments& items);

private:
    TInfraredAssignments FItems;
};
