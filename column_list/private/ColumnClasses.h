// The table of column classes a column archive may name. Restoring a header
// instantiates only classes registered here, so an archive can neither load
// code nor make some other archivable object in place of a column.
#pragma once

#include <Archivable.h>

namespace BPrivate {

// Registers className both here and with the platform's instantiation table;
// answers true so a class can register itself with a static initialiser.
bool register_column_class(const char* className, instantiation_func function);
// The column class's function, or NULL when className is no column class.
instantiation_func find_column_class(const char* className);

} // namespace BPrivate
