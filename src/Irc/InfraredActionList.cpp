// The assignments of remote-control buttons to player commands.
#include "Irc/InfraredActionList.h"

#include "qlib/TextTools.h"

std::string TInfraredActionList::Name(int i) const
{
    return i >= 0 && i < Count() ? FItems[size_t(i)].Name : std::string();
}

int TInfraredActionList::ActionId(int i) const
{
    return i >= 0 && i < Count() ? FItems[size_t(i)].Code : -1;
}

// The result is always true, so callers cannot tell a new entry from a name that was already
// present.
bool TInfraredActionList::AddAssignment(const std::string& name, int actionId)
{
    if (IndexOfName(name) < 0)
        FItems.push_back({name, actionId});
    return true;
}

int TInfraredActionList::IndexOfName(const std::string& name) const
{
    // A linear search in insertion order, so the earliest case-insensitive match is returned.
    for (int i = 0; i < Count(); ++i)
        if (SameText(FItems[size_t(i)].Name, name))
            return i;
    return -1;
}

bool TInfraredActionList::RemoveAssignment(const std::string& name)
{
    int index = IndexOfName(name);
    if (index < 0)
        return false;
    // Only the one matching entry is removed, since AddAssignment keeps names unique without
    // regard to case.
    FItems.erase(FItems.begin() + index);
    return true;
}

void TInfraredActionList::Assign(const TInfraredActionList& other)
{
    SetItems(other.FItems);
}

// Each item goes through AddAssignment, so names that differ only in case collapse into the first
// of them.
void TInfraredActionList::SetItems(const TInfraredAssignments& items)
{
    Clear();
    for (const TInfraredAssignment& item : items)
        AddAssignment(item.Name, item.Code);
}

std::optional<int> TInfraredActionList::ActionOfButton(const std::string& buttonName) const
{
    for (const TInfraredAssignment& item : FItems)
        if (item.Name == buttonName)
            return item.Code;
    return std::nullopt;
}
