/*
 * Hands the buffered bytes to WriteFileAtomic and reports its result.
 */
#include "qlib/Http/SocketBuffer.h"

#include "qlib/FileTools.h"

bool TSocketBuffer::SaveToFile(const std::string& path) const
{
    return WriteFileAtomic(path, FBytes);
}
