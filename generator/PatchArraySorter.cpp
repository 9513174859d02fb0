/*
 * Sorts patches by name, folding the string comparison's sign into -1, 0 or 1.
 */
#include "generator/PatchArraySorter.h"

#include "generator/PatchModel.h"

int PatchArraySorter::compareElements(const PatchModel* a, const PatchModel* b)
{
    const int order = a->name.compare(b->name);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
