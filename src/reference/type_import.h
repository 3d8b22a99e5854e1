#pragma once

#include "database.h"

#include <QString>

namespace vk::reference {

struct TypeImportCounts {
    int added = 0;
    int updated = 0;
};

// Brings the withholding types of another database file into this one: a type whose
// number exists here takes every value of the imported one, a missing type is added, a
// type found only here stays as it is. The other file is opened through a second
// attachment with the account of the main connection. All types are written as one
// unit: a refused value keeps none of them.
Result<TypeImportCounts> importWithholdingTypes(const db::Database& db,
                                                const QString& sourcePath,
                                                const db::AttachOptions& options = {});

} // namespace vk::reference
