/*
 * Gives callers one shared notifier, created on the first call.
 */
#include "core/LanguageChanges.h"

TLanguageChanges* LanguageChanges()
{
    static TLanguageChanges changes;
    return &changes;
}
