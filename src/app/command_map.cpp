/*
 * Static tables of the ribbon pages and the main menus, each built on first call and then returned
 * by reference. Each group is a title with entries that pair a caption with the name of the window
 * or action it runs. Several window names appear in more than one group, so different buttons open
 * the same window.
 */
#include "command_map.h"

namespace vk::app {

const std::vector<CommandGroup>& ribbonPages()
{
    // Six pages in display order. kStartPage, "Retenues Quotidiènnes", is the second page, and its
    // spelling must match the title here exactly. TFrmTableaurecap, TFrmgenerationdeclaration,
    // TFrmtiersgrille and TFrmrapprochement each appear on two pages. The command strings are kept
    // exactly as written, including their mixed case.
    static const std::vector<CommandGroup> pages = {
        {"Annexes",
         {{"Annexe I", "TFrmAnnexeI"},
          {"Annexe II", "TFrmAnnexeII"},
          {"Annexe III", "TFrmAnnexeIII"},
          {"Annexe IV", "TFrmannexeIV"},
          {"Annexe V", "TFrmAnnexeV"},
          {"Annexe VI", "TFrmAnnexevI"},
          {"Annexe VII", "TFrmAnnexeVII"},
          {"Tableau Récapitulatif", "TFrmTableaurecap"},
          {"Génération Fichiers", "TFrmgenerationdeclaration"}}},
        {"Retenues Quotidiènnes",
         {{"Retenues Frs et Autres", "TFrmsaisie"},
          {"Retenues Impôt Sur Salaires", "TFrmretenuespersonnel"},
          {"Ristournes Commerciales", "Tfrmristourne"},
          {"Retenues effectuées par les Clients", "TFrmsaisieclient"}}},
        {"Traitements et Outils",
         {{"Créations Annexes à partir des Retenues Quotidiènnes", "TFrmcreationannexes"},
          {"Importation Paie du Personnel", "TFrmimportationpaie"},
          {"Importation Annexe à partir d'autres origines", "TfmImpDlgIBX"},
          {"Création de l'annexe I à partir des retenues sur salaires", "CreationAnnexeISalaires"},
          {"Exécuter Script", "ExecuterScript"},
          {"Tableau de Bord", "TFrmtableaubord"}}},
        {"Paramètres",
         {{"Sociétés", "Tfrmsocietes"},
          {"Types Retenues", "TFrmtyperetenue"},
          {"Tiers", "TFrmtiersgrille"},
          {"Personnel", "TFrmpersonnel"},
          {"Initialisation", "TFrminitialisation"}}},
        {"Génération Fichier",
         {{"Génération Fichier", "TFrmgenerationdeclaration"},
          {"Tableau Récapitulatif", "TFrmTableaurecap"},
          {"Rapprochement des Retenues", "TFrmrapprochement"},
          {"Historique", "TFrmhistorique"}}},
        {"Délaration Mensuelle RS",
         {{"Code Retenues à la Source", "TFrmtyperetenuers"},
          {"Code Pays", "Tfrmpays"},
          {"Code Devises", "TFrmdevise"},
          {"Déclaration Mensuelle", "TFrmsaisiemois"},
          {"Tiers", "TFrmtiersgrille"},
          {"Taxes Additionnelles", "Tfrmautrestaxes"},
          {"Rapprochement des Retenues", "TFrmrapprochement"}}},
    };
    return pages;
}

const std::vector<CommandGroup>& mainMenus()
{
    static const std::vector<CommandGroup> menus = {
        {"Parametres",
         {{"Initialisation", "TFrminitialisation"},
          {"Sociétés", "Tfrmsocietes"},
          {"Types de Retenues", "TFrmtyperetenue"}}},
        {"Saisie",
         {{"Tableau Récapitulatif", "TFrmTableaurecap"},
          {"Annexe I", "TFrmAnnexeI"},
          {"Annexe II", "TFrmAnnexeII"},
          {"Annexe III", "TFrmAnnexeIII"},
          {"Annexe IV", "TFrmannexeIV"},
          {"Annexe V", "TFrmAnnexeV"},
          {"Annexe VI", "TFrmAnnexevI"},
          {"-", ""},
          {"Saisie Retenues Fournisseurs et Autres", "TFrmsaisie"},
          {"Saisie des Retenues sur Salaires", "TFrmretenuespersonnel"},
          {"Saisie des Ristournes Commerciales", "Tfrmristourne"},
          {"Saisie des Retenues Opérées par Les Clients", "TFrmsaisieclient"},
          {"-", ""},
          {"Identification des Tiers", "TFrmtiersgrille"},
          {"Identification du Personnel", "TFrmpersonnel"},
          {"-", ""},
          {"Création de l'annexe I à partir des retenues sur salaires", "CreationAnnexeISalaires"},
          {"Création des Annexes à partir des Retenues Quotidiennes", "TFrmcreationannexes"},
          {"Importation Annexe I à partir de la paie du personnel", "TFrmimportationpaie"},
          {"Importation Annexe à partir d'autres origines", "TfmImpDlgIBX"}}},
        {"Déclaration",
         {{"Génération des Fichiers  de la Déclaration", "TFrmgenerationdeclaration"},
          {"Vérification des Fichiers", ""}}},
        {"Sortie", {{"Quitter Application", "Quitter"}}},
    };
    return menus;
}

} // namespace vk::app
