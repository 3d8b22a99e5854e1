#pragma once

#include "app_context.h"
#include "register_window.h"
#include "table_descriptor.h"

#include <functional>

namespace vk::monthly {

// TFrmIMPORTSELECT: the journal certificates of the declaration's company and exercise that no
// declaration has taken yet. A double click switches a certificate's mark ("Oui"/"Non");
// "Valider" copies the marked ones into the declaration in one unit, then the list shows what
// is left.
data::TableDescriptor dailySelectionDescriptor();
ui::RegisterWindow* createDailySelectionWindow(ui::AppContext& context, int declaration,
                                               std::function<void()> imported);

// TfrmCERTIFICATSELECT: the certificate lines of the company's earlier declarations that no
// declaration has cancelled yet (parameters :num, the cancelling declaration, and :code, its
// company).
data::TableDescriptor cancellationPickDescriptor();

} // namespace vk::monthly
