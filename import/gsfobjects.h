#pragma once

// Ownership of the libgsf objects the Word readers use. Included before
// any Qt header: GIO, which gsf pulls in, uses the word "signals".
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>

#include <memory>

namespace wordtext {

struct GObjectUnref {
    void operator()(void *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T>
using GsfRef = std::unique_ptr<T, GObjectUnref>;

// A named child of a container, or null.
inline GsfRef<GsfInput> child(GsfInfile *container, const char *name)
{
    return GsfRef<GsfInput>(gsf_infile_child_by_name(container, name));
}

// Reads `length` bytes at `offset`, after checking both against the size
// of the stream; false when they do not fit or the stream fails.
inline bool readAt(GsfInput *input, gsf_off_t offset, size_t length, void *into)
{
    const gsf_off_t size = gsf_input_size(input);
    if (offset < 0 || offset > size || static_cast<gsf_off_t>(length) > size - offset)
        return false;
    if (length == 0)
        return true;
    if (gsf_input_seek(input, offset, G_SEEK_SET))
        return false;
    return gsf_input_read(input, length, static_cast<guint8 *>(into)) != nullptr;
}

} // namespace wordtext
