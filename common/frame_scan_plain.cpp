// Processors without a form of their own take the plain C++ search.
#include "frame_scan.h"

void find_equal_pairs(const FrameImage& image, RowPairs& pairs)
{
    find_equal_pairs_portable(image, pairs);
}
