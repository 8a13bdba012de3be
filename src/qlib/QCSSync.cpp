// A named, re-entrant critical section that counts its users.
#include "qlib/QCSSync.h"

#include "qlib/Trace.h"

TQCSSync::TQCSSync(const std::string& ownerName)
    : FLabel(FormatText(" (%s:%p)", ownerName.c_str(), static_cast<void*>(this)))
{
}

void TQCSSync::Enter()
{
    // The caller is counted before it blocks, so UserCount includes threads still waiting.
    FUserCount.fetch_add(1);
    FSection.lock();
}

bool TQCSSync::TryEnter()
{
    FUserCount.fetch_add(1);
    if (FSection.try_lock())
        return true;
    // The count is undone when the section was busy.
    FUserCount.fetch_sub(1);
    return false;
}

void TQCSSync::Leave()
{
    FSection.unlock();
    FUserCount.fetch_sub(1);
}
