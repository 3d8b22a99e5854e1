#pragma once

#include "table_descriptor.h"

namespace vk::reference {

// The registers of the reference catalogues, their edit forms and their pick-lists.

data::TableDescriptor withholdingTypesRegister();    // TFrmtyperetenue
data::TableDescriptor withholdingTypesList();        // TFrmtyperetenueselect (:annexe scope
                                                     // added by the picker)
data::TableDescriptor thirdPartiesRegister();        // TFrmtiersgrille
data::TableDescriptor thirdPartiesList();            // TFrmtiersselect
data::TableDescriptor thirdPartyStagingColumns();    // the "Fichier Temporaire" grid
data::TableDescriptor personnelRegister();           // TFrmpersonnel
data::TableDescriptor personnelList();               // TFrmPERSONNELselect
data::TableDescriptor countriesRegister();           // Tfrmpays
data::TableDescriptor countriesList();               // TFrmpaysSELECT
data::TableDescriptor currenciesRegister();          // TFrmdevise
data::TableDescriptor currenciesList();              // TfrmDEVISESELECT
data::TableDescriptor operationCodesRegister();      // TFrmtyperetenuers
data::TableDescriptor operationCodesList();          // TfrmtyperetenuersSELECT
data::TableDescriptor additionalTaxesRegister();     // Tfrmautrestaxes
data::TableDescriptor additionalTaxesList();         // TFrmautrestaxesELECT

} // namespace vk::reference
