// Fills the filing database of the program folder given as the only argument with a small, realistic sample
// filing system, so that a newcomer sees a populated explorer. The folder must already hold the empty data
// files. The same seed always gives the same rows.

#include "core/MessageService.h"
#include "core/Settings.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/NodeKey.h"
#include "db/RecordData.h"
#include "db/RecordOperations.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>

namespace {

using namespace dossaro;

// The seed that main passes to sampleRows; every random pick below is drawn from one generator
// started with it, so a different seed changes every row.
constexpr quint32 kSeed = 20260611;
// A fixed newest date rather than today, so that every run gives the same rows.
const QDate kNewestDate(2026, 10, 31);

// Document names are templates: {Y} year, {M} month name, {MM} month number, {Q} quarter, {N} and {N3} a
// number.
struct FolderSpec
{
    // May contain '*', '&', '[', '|' or '#'; such names are kept as written and later checked
    // against the stored name length.
    QString name;
    // Empty when the folder takes its hanging folder's documents.
    QStringList documents;
};

// Holds either file folders that each have their own documents, or file folders with empty lists
// that draw from this hanging folder's documents.
struct HangingSpec
{
    QString name;
    QList<FolderSpec> fileFolders;
    QStringList documents;
};

// Document dates fall between 1 January of firstYear and 31 December of lastYear, cut off at
// kNewestDate.
struct CabinetSpec
{
    QString name;
    int firstYear = 0;
    int lastYear = 0;
    QList<HangingSpec> hangingFolders;
};

// Each document has a 35% chance of getting a comment drawn from this list.
struct OwnerSpec
{
    QString name;
    QList<CabinetSpec> cabinets;
    QStringList comments;
};

QStringList texts(std::initializer_list<QStringView> items)
{
    QStringList out;
    for (const QStringView item : items) {
        out << item.toString();
    }
    return out;
}

// File folders that share the hanging folder's documents.
HangingSpec hanging(QStringView name, std::initializer_list<QStringView> fileFolders,
                    std::initializer_list<QStringView> documents)
{
    // Each file folder gets an empty list, which sampleRows reads as "use the hanging folder's
    // documents".
    HangingSpec spec{name.toString(), {}, texts(documents)};
    for (const QStringView folder : fileFolders) {
        spec.fileFolders << FolderSpec{folder.toString(), {}};
    }
    return spec;
}

// File folders with documents of their own.
HangingSpec hanging(QStringView name, QList<FolderSpec> fileFolders)
{
    return {name.toString(), std::move(fileFolders), {}};
}

FolderSpec folder(QStringView name, std::initializer_list<QStringView> documents)
{
    return {name.toString(), texts(documents)};
}

CabinetSpec cabinet(QStringView name, int firstYear, int lastYear, QList<HangingSpec> hangingFolders)
{
    return {name.toString(), firstYear, lastYear, std::move(hangingFolders)};
}

// Three of the four owners draw their comments from this one list.
QStringList englishComments()
{
    return texts({
        u"Original in the safe deposit box.",
        u"Copy sent to the accountant.",
        u"Paid by bank transfer.",
        u"Check before renewal!\nCall the agent if the premium rises by more than 5%.",
        u"Scanned copy on the laptop.",
        u"Keep for 10 years.",
        u"Disputed – see letter of 14 March.\nSettled in our favour in May.",
        u"Signed by both parties.",
        u"Ref. #A-2291 [see folder 'Claims']",
        u"Due dates:\n- first instalment on the 15th\n- second instalment on the 30th",
        u"Asked for a 2% discount for early payment.",
    });
}

QList<OwnerSpec> sampleOwners()
{
    // A span of nine calendar years, the newest year included; the archive cabinet uses its own
    // fixed years instead.
    const int from = kNewestDate.year() - 8;
    const int to = kNewestDate.year();
    QList<OwnerSpec> owners;
    owners << OwnerSpec{
        QStringLiteral("Anna O'Neill"),
        {
            cabinet(u"Home Office", from, to,
                    {
                        hanging(u"Personal Papers",
                                {
                                    folder(u"Will *sealed copy*",
                                           {u"Last Will {Y}", u"Power of Attorney", u"Letter to the Executor"}),
                                    folder(u"Passports & IDs",
                                           {u"Passport Copy {Y}", u"ID Card Copy {Y}", u"Visa Application {Y}"}),
                                    folder(u"Certificates", {u"Birth Certificate *original*", u"Marriage Certificate",
                                                             u"Diploma", u"Course Certificate {Y}"}),
                                    folder(u"School Records", {u"Report Card {Y}", u"Transcript {Y}"}),
                                    folder(u"Pension", {u"Pension Statement {Y}", u"Social Security Letter {Y}",
                                                        u"Contribution Record {Y}"}),
                                }),
                        hanging(u"Insurance",
                                {u"Car Insurance", u"Home & Contents", u"Life Insurance", u"Health Insurance",
                                 u"Travel Insurance"},
                                {u"Policy Schedule {Y}", u"Renewal Notice {Y}", u"Premium Invoice {M} {Y}",
                                 u"Claim #{N}", u"Terms & Conditions {Y}", u"No-Claims Certificate {Y}"}),
                        hanging(u"Taxes",
                                {
                                    folder(u"Tax Returns", {u"Tax Return {Y}", u"Supporting Schedules {Y}"}),
                                    folder(u"Receipts for Deductions", {u"Receipt {M} {Y}", u"Childcare Invoice {Y}"}),
                                    folder(u"Assessment Notices",
                                           {u"Assessment Notice {Y}", u"Letter from Tax Office {Y}"}),
                                    folder(u"Property Tax", {u"Property Tax Bill {Y}", u"Valuation Notice {Y}"}),
                                    folder(u"Donations", {u"Donation Receipt #{N}"}),
                                }),
                        hanging(u"Bank & Credit Cards",
                                {
                                    folder(u"Checking #4471", {u"Statement {M} {Y}", u"Overdraft Agreement"}),
                                    folder(u"Savings 2.5% Fixed Term",
                                           {u"Annual Statement {Y}", u"Interest Certificate {Y}",
                                            u"Rate Change Notice {Y}"}),
                                    folder(u"Visa Card", {u"Statement {M} {Y}", u"Card Agreement"}),
                                    folder(u"Mortgage",
                                           {u"Mortgage Agreement", u"Annual Statement {Y}", u"Rate Change Notice {Y}"}),
                                    folder(u"Brokerage Account", {u"Annual Statement {Y}", u"Trade Confirmation #{N}",
                                                                  u"Dividend Notice {M} {Y}"}),
                                }),
                        hanging(u"Utilities",
                                {u"Electricity", u"Water & Sewer", u"Internet & Phone", u"Heating Oil",
                                 u"Waste Collection"},
                                {u"Bill {M} {Y}", u"Annual Statement {Y}", u"Meter Reading {M} {Y}", u"Contract",
                                 u"Price Change Notice {Y}"}),
                    }),
            cabinet(
                u"Hall Closet", from, to,
                {
                    hanging(u"Medical Records",
                            {u"Dr. Patel – GP", u"Dentist", u"Eye Doctor", u"Vaccinations", u"Hospital Stays"},
                            {u"Lab Results {M} {Y}", u"Prescription {M} {Y}", u"Referral Letter {Y}", u"Invoice #{N}",
                             u"X-Ray Report {Y}", u"Vaccination Card"}),
                    hanging(u"Warranties & Manuals",
                            {u"Kitchen Appliances", u"Electronics", u"Garden Tools", u"Heating System", u"Furniture"},
                            {u"Warranty Card {Y}", u"Purchase Receipt {M} {Y}", u"User Manual", u"Repair Invoice #{N}",
                             u"Extended Warranty {Y}"}),
                    hanging(u"Car",
                            {
                                folder(u"Purchase & Loan",
                                       {u"Purchase Contract", u"Loan Agreement", u"Loan Statement {Y}"}),
                                folder(u"Service History",
                                       {u"Service Invoice #{N}", u"Tyre Change {M} {Y}", u"Inspection Report {Y}"}),
                                folder(u"Registration", {u"Registration {Y}", u"Road Tax Notice {Y}"}),
                                folder(u"Old Car [sold 2021]",
                                       {u"Sales Contract", u"Service Invoice #{N}", u"Registration {Y}"}),
                            }),
                }),
            cabinet(u"Archive [before 2020]", 2011, 2019,
                    {
                        hanging(u"Old Tax Years", {u"Returns 2011–2015", u"Returns 2016–2019", u"Old Receipts"},
                                {u"Tax Return {Y}", u"Assessment Notice {Y}", u"Receipt {M} {Y}"}),
                        hanging(u"Former Apartment", {u"Lease", u"Deposit", u"Correspondence"},
                                {u"Lease Agreement", u"Deposit Receipt", u"Handover Report",
                                 u"Letter from Landlord {M} {Y}", u"Utility Settlement {Y}"}),
                    }),
        },
        englishComments(),
    };
    owners << OwnerSpec{
        QStringLiteral("Brunnhofer & Söhne"),
        {
            cabinet(
                u"Accounting", from, to,
                {
                    hanging(u"Invoices Out",
                            {u"Customers [A–F]", u"Customers [G–M]", u"Customers [N–Z]", u"Credit Notes",
                             u"Dunning Letters"},
                            {u"Invoice #{Y}-{N3}", u"Invoice #{Y}-{N3} (2% Skonto)", u"Reminder #{N}",
                             u"Credit Note {M} {Y}"}),
                    hanging(u"Invoices In",
                            {u"Timber Suppliers", u"Hardware & Fittings", u"Tools & Machines", u"Vehicle Costs",
                             u"Office Supplies"},
                            {u"Invoice #{N}", u"Delivery Note {M} {Y}", u"Order Confirmation #{N}", u"Price List {Y}",
                             u"Statement of Account {Q} {Y}"}),
                    hanging(u"VAT & Taxes", {u"VAT Returns", u"Trade Tax", u"Annual Accounts", u"Tax Advisor Letters"},
                            {u"VAT Return {Q} {Y}", u"Tax Assessment {Y}", u"Annual Accounts {Y}",
                             u"Letter from Advisor {M} {Y}", u"Advance Payment Notice {Y}"}),
                    hanging(u"Bank Accounts",
                            {u"Business Account #7730", u"Overdraft Line", u"Equipment Loan", u"Savings 1.75% Deposit"},
                            {u"Statement {M} {Y}", u"Loan Agreement", u"Interest Notice {Y}", u"Account Terms {Y}"}),
                }),
            cabinet(u"Personnel", from, to,
                    {
                        hanging(u"Employees",
                                {u"Jonas Brunnhofer", u"Lena Krämer", u"Mehmet Yıldız", u"Tomasz Nowak",
                                 u"Apprentice – Mia Huber"},
                                {u"Employment Contract", u"Contract Amendment {Y}", u"Sick Note {M} {Y}",
                                 u"Holiday Request {M} {Y}", u"Training Certificate {Y}", u"Reference Letter"}),
                        hanging(u"Payroll", {u"Payslips", u"Social Insurance", u"Pension Fund", u"Wage Tax"},
                                {u"Payroll {M} {Y}", u"Contribution Statement {M} {Y}", u"Annual Certificate {Y}",
                                 u"Payment Confirmation #{N}"}),
                        hanging(u"Health & Safety",
                                {u"Safety Instructions", u"First Aid", u"Machine Inspections", u"Accident Reports"},
                                {u"Instruction Record {Y}", u"Inspection Report {M} {Y}", u"Accident Report #{N}",
                                 u"First-Aid Course {Y}", u"Risk Assessment {Y}"}),
                    }),
            cabinet(
                u"Contracts & Legal", from, to,
                {
                    hanging(u"Customers' Contracts",
                            {u"Kitchen – Villa Hartmann", u"Staircase – Dr. Ebner", u"Shop Fitting – Café Lindner",
                             u"Windows – School Annex"},
                            {u"Quotation #{N}", u"Contract", u"Change Order {M} {Y}", u"Acceptance Report {Y}",
                             u"Final Invoice #{N}"}),
                    hanging(u"Premises",
                            {
                                folder(u"Workshop Lease",
                                       {u"Lease Agreement", u"Rent Increase {Y}", u"Service Charge Statement {Y}"}),
                                folder(u"Deeds | Land Registry",
                                       {u"Land Register Extract {Y}", u"Purchase Deed", u"Floor Plan"}),
                                folder(u"Building Permits", {u"Permit #{N}", u"Plans Approval {Y}"}),
                                folder(u"Fire Inspection",
                                       {u"Inspection Certificate {Y}", u"Extinguisher Service {M} {Y}"}),
                            }),
                    hanging(u"Insurance", {u"Liability", u"Vehicles", u"Buildings & Contents", u"Machinery Breakdown"},
                            {u"Policy #HX-{N}", u"Renewal {Y}", u"Claim #{N}", u"Premium Invoice {Y}"}),
                    hanging(u"Vehicles", {u"Van M-BR 1024", u"Trailer", u"Forklift"},
                            {u"Registration", u"Service Invoice #{N}", u"Inspection Report {Y}", u"Leasing Contract",
                             u"Fuel Card Statement {M} {Y}"}),
                }),
        },
        englishComments(),
    };
    owners << OwnerSpec{
        QStringLiteral("Family Moreau"),
        {
            cabinet(
                u"Bureau", from, to,
                {
                    hanging(u"Banque", {u"Livret A 3%", u"Compte joint #5512", u"Crédit immobilier", u"Carte bancaire"},
                            {u"Relevé {Y}-{MM}", u"Contrat de prêt", u"Échéancier {Y}", u"Attestation d'intérêts {Y}"}),
                    hanging(u"Santé", {u"Dr. Lefèvre – Médecin", u"Pédiatre", u"Dentiste", u"Mutuelle"},
                            {u"Ordonnance {Y}-{MM}", u"Résultats d'analyses {Y}", u"Remboursement #{N}",
                             u"Carnet de vaccination", u"Compte rendu {Y}-{MM}"}),
                    hanging(u"Impôts", {u"Déclarations", u"Avis d'imposition", u"Taxe foncière", u"Dons"},
                            {u"Déclaration {Y}", u"Avis d'imposition {Y}", u"Taxe foncière {Y}", u"Reçu fiscal #{N}"}),
                    hanging(u"École & Université",
                            {u"Camille – Lycée", u"Hugo – École primaire", u"Inès – Université", u"Crèche"},
                            {u"Bulletin {Q} {Y}", u"Inscription {Y}", u"Facture cantine {Y}-{MM}",
                             u"Certificat de scolarité {Y}", u"Diplôme"}),
                }),
            cabinet(
                u"Garage", from, to,
                {
                    hanging(u"Maison", {u"Acte de vente", u"Travaux & Artisans", u"Assurance habitation", u"Chaudière"},
                            {u"Facture #{N}", u"Devis #{N}", u"Contrat d'entretien {Y}", u"Attestation {Y}",
                             u"Plan de la maison"}),
                    hanging(u"Voiture",
                            {
                                folder(u"Peugeot 308", {u"Carte grise", u"Contrat d'achat", u"Facture garage #{N}"}),
                                folder(u"Entretien", {u"Facture garage #{N}", u"Révision {Y}-{MM}"}),
                                folder(u"Contrôle technique", {u"Contrôle technique {Y}", u"Contre-visite {Y}-{MM}"}),
                                folder(u"Assurance auto",
                                       {u"Avis d'échéance {Y}", u"Attestation {Y}", u"Constat amiable {Y}-{MM}"}),
                            }),
                    hanging(u"Garanties & Notices", {u"Électroménager", u"Jardin", u"Informatique"},
                            {u"Bon de garantie {Y}", u"Ticket de caisse {Y}-{MM}", u"Notice d'utilisation",
                             u"Facture réparation #{N}"}),
                }),
        },
        texts({
            u"Original au coffre.",
            u"Payé par virement.",
            u"À renouveler avant l'été.\nAppeler l'agence.",
            u"Copie envoyée à la mutuelle.",
            u"Remboursé à 70%.",
            u"À garder 10 ans.",
        }),
    };
    owners << OwnerSpec{
        QStringLiteral("Meyer's Corner Café"),
        {
            cabinet(u"Back Office", from, to,
                    {
                        hanging(u"Suppliers",
                                {u"Coffee Roaster", u"Bakery Delivery", u"Dairy", u"Beverages", u"Cleaning Supplies"},
                                {u"Invoice #{N}", u"Delivery Note {M} {Y}", u"Price List {Y}", u"Supply Agreement"}),
                        hanging(u"Licences & Permits",
                                {u"Food Hygiene", u"Alcohol Licence", u"Outdoor Seating", u"Music Licence"},
                                {u"Licence {Y}", u"Inspection Report {M} {Y}", u"Renewal Application {Y}",
                                 u"Fee Invoice #{N}"}),
                        hanging(u"Staff", {u"Contracts", u"Rotas", u"Hygiene Training"},
                                {u"Contract {Y}", u"Rota {M} {Y}", u"Training Certificate {Y}", u"Timesheets {M} {Y}"}),
                    }),
            cabinet(
                u"Finance", from, to,
                {
                    hanging(u"Takings", {u"Daily Z-Reports", u"Card Terminal", u"Cash Book"},
                            {u"Z-Report {M} {Y}", u"Settlement {M} {Y}", u"Cash Book {Q} {Y}", u"Tips Record {M} {Y}"}),
                    hanging(u"Rent & Utilities",
                            {
                                folder(u"Lease", {u"Lease Agreement", u"Rent Review {Y}"}),
                                folder(u"Electricity", {u"Bill {M} {Y}", u"Annual Statement {Y}"}),
                                folder(u"Gas", {u"Bill {M} {Y}", u"Annual Statement {Y}"}),
                                folder(u"Water", {u"Bill {Q} {Y}"}),
                            }),
                    hanging(u"Insurance", {u"Public Liability", u"Contents", u"Business Interruption"},
                            {u"Policy Schedule {Y}", u"Renewal Notice {Y}", u"Claim #{N}"}),
                }),
        },
        englishComments(),
    };
    return owners;
}

int between(QRandomGenerator& rng, int lowest, int highest)
{
    // QRandomGenerator::bounded leaves out its upper bound, hence the +1: between(rng, 2, 3) gives
    // 2 or 3.
    return rng.bounded(lowest, highest + 1);
}

const QString& anyOf(QRandomGenerator& rng, const QStringList& items)
{
    // items must not be empty, since between would then be asked for a number from 0 to -1.
    return items[between(rng, 0, static_cast<int>(items.size()) - 1)];
}

// `count` items of `pool`: always the first, so that the names with special characters, listed first, are certain
// to be filed, then others at random (a partial Fisher-Yates shuffle, which unlike the standard library's
// distributions gives the same picks everywhere).
template <typename T> QList<T> pick(QRandomGenerator& rng, QList<T> pool, int count)
{
    // Asking for more items than the pool holds returns the whole pool: a hanging folder with
    // three file folders and a draw of 5 yields 3.
    count = std::min<int>(count, pool.size());
    for (int i = 1; i < count; ++i) {
        // Worked example with five items and count 3: item 0 stays, slot 1 swaps with a random
        // slot from 1 to 4, slot 2 with one from 2 to 4, and the first three are returned.
        pool.swapItemsAt(i, between(rng, i, static_cast<int>(pool.size()) - 1));
    }
    return pool.first(count);
}

QDate randomDate(QRandomGenerator& rng, const CabinetSpec& cabinet)
{
    const QDate first(cabinet.firstYear, 1, 1);
    // Days are drawn uniformly from first to last, both included, so no document date lies after
    // kNewestDate.
    const QDate last = std::min(QDate(cabinet.lastYear, 12, 31), kNewestDate);
    return first.addDays(between(rng, 0, static_cast<int>(first.daysTo(last))));
}

QString fillIn(QString name, const QDate& date, QRandomGenerator& rng)
{
    // Month names are English whatever the system locale, so the same seed gives the same names
    // everywhere.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    name.replace(QStringLiteral("{Y}"), QString::number(date.year()));
    name.replace(QStringLiteral("{MM}"), QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')));
    name.replace(QStringLiteral("{M}"), english.monthName(date.month()));
    // Quarter from month: month 11 gives (11 + 2) / 3 = 4, so "Q4"; months 1 to 3 give "Q1".
    name.replace(QStringLiteral("{Q}"), QStringLiteral("Q") + QString::number((date.month() + 2) / 3));
    // A number is drawn only when its placeholder is present, so which template was chosen decides
    // how far the generator advances. Every occurrence of a placeholder gets the same value.
    if (name.contains(QStringLiteral("{N3}"))) {
        name.replace(QStringLiteral("{N3}"), QString::number(between(rng, 100, 999)));
    }
    if (name.contains(QStringLiteral("{N}"))) {
        name.replace(QStringLiteral("{N}"), QString::number(between(rng, 1000, 9999)));
    }
    return name;
}

// Older papers are more often no longer in force.
QString activeFlag(QRandomGenerator& rng, const QDate& date)
{
    const bool old = date < kNewestDate.addYears(-4);
    // Documents more than four years older than kNewestDate are inactive with a 35% chance; newer
    // ones with 6%.
    return between(rng, 1, 100) <= (old ? 35 : 6) ? QStringLiteral("NO") : QStringLiteral("YES");
}

RecordData entry(const QStringList& path)
{
    RecordData record;
    // A path of n names gives a record at levelAt(n); the name for each depth d from 1 to n is set
    // to path[d - 1].
    record.Level = levelAt(static_cast<int>(path.size()));
    for (int depth = 1; depth <= path.size(); ++depth) {
        pathName(record, levelAt(depth)) = path[depth - 1];
    }
    return record;
}

void addDocuments(QRandomGenerator& rng, const OwnerSpec& owner, const CabinetSpec& cabinet,
                  const QStringList& templates, const QStringList& folderPath, QList<RecordData>* rows)
{
    // Names are compared case-folded and only within one file folder, so two folders may hold
    // documents with equal names.
    QSet<QString> taken;
    // Each file folder gets between 0 and 8 documents, and so may stay empty.
    const int count = between(rng, 0, 8);
    for (int i = 0; i < count; ++i) {
        // Templates without a date or number can come out equal; a few tries find another name.
        for (int attempt = 0; attempt < 4; ++attempt) {
            const QDate date = randomDate(rng, cabinet);
            const QString name = fillIn(anyOf(rng, templates), date, rng);
            if (taken.contains(name.toCaseFolded())) {
                // A clash draws a new date and template; after four clashes the document is
                // dropped, so a folder can end up with fewer than count documents.
                continue;
            }
            taken.insert(name.toCaseFolded());
            RecordData document = entry(folderPath + QStringList{name});
            document.Document_Date = date;
            document.Active_Document = activeFlag(rng, date);
            if (between(rng, 1, 100) <= 35) {
                document.Comments = anyOf(rng, owner.comments);
            }
            rows->append(document);
            break;
        }
    }
}

// Every entry of the sample, each container before what it holds.
QList<RecordData> sampleRows(quint32 seed)
{
    // The loops draw from the generator in a fixed order, so any change to the specs or to the
    // order of draws changes every later row.
    QRandomGenerator rng(seed);
    QList<RecordData> rows;
    for (const OwnerSpec& owner : sampleOwners()) {
        rows << entry({owner.name});
        // An owner with only two cabinets always gets both, because pick clamps the count to the
        // pool size.
        for (const CabinetSpec& cabinet : pick(rng, owner.cabinets, between(rng, 2, 3))) {
            rows << entry({owner.name, cabinet.name});
            for (const HangingSpec& hanging : pick(rng, cabinet.hangingFolders, between(rng, 2, 4))) {
                rows << entry({owner.name, cabinet.name, hanging.name});
                for (const FolderSpec& folder : pick(rng, hanging.fileFolders, between(rng, 2, 5))) {
                    const QStringList folderPath{owner.name, cabinet.name, hanging.name, folder.name};
                    rows << entry(folderPath);
                    // An empty document list in the file folder falls back to the hanging folder's
                    // templates.
                    const QStringList& templates = folder.documents.isEmpty() ? hanging.documents : folder.documents;
                    addDocuments(rng, owner, cabinet, templates, folderPath, &rows);
                }
            }
        }
    }
    return rows;
}

bool namesFit(const QList<RecordData>& rows)
{
    // Every name is checked, not only up to the first failure, so one run reports all names that
    // are too long.
    bool fit = true;
    for (const RecordData& row : rows) {
        const QString name = GetEntryName(row);
        int maximum = kMaxNameLength;
        if (!IsWithinNameLength(row.Level, EncodeName(name), &maximum)) {
            // The limit printed is whatever value the call leaves in maximum, which starts at
            // kMaxNameLength.
            std::fprintf(stderr, "name longer than %d characters when stored: %s\n", maximum, qPrintable(name));
            fit = false;
        }
    }
    return fit;
}

// The record operations report failures through the message service; a tool shows them on stderr.
class ConsoleMessages : public MessageService
{
public:
    MessageAnswer ask(const Message& message) override
    {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(message.title), qPrintable(message.text));
        // The default answer for the message's buttons is returned at once, so no operation waits
        // for input.
        return defaultAnswer(message.buttons);
    }
};

// Each record operation commits with a full flush to disk, hundreds of flushes for the whole sample. The rows
// therefore go into a copy in a memory-backed folder where the system has one; the finished file then replaces
// the original in one step.
QString scratchParent()
{
    // /dev/shm is used only when it is a writable folder; otherwise the system's temporary folder
    // takes its place.
    const QFileInfo shared(QStringLiteral("/dev/shm"));
    return shared.isDir() && shared.isWritable() ? shared.filePath() : QDir::tempPath();
}

bool copyDataFiles(const QDir& from, const QDir& to)
{
    // Both data files are copied; the first failure stops the copy and is reported.
    for (const QString& name : {kDatabaseFileName, kWorkgroupFileName}) {
        if (!QFile::copy(from.filePath(name), to.filePath(name))) {
            std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(name), qPrintable(to.path()));
            return false;
        }
    }
    return true;
}

bool replaceFile(const QString& source, const QString& target)
{
    QFile in(source);
    QSaveFile out(target);
    // QSaveFile writes to a temporary file and renames it only on commit, so the target stays
    // untouched when any step fails. A short write is caught by comparing the bytes written with
    // the source's size.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) != in.size() ||
        !out.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(QDir::toNativeSeparators(target)));
        return false;
    }
    return true;
}

// Inserts the rows into the filing database of the current program folder, unless one of the sample's owners
// is already there: the operations would not refuse a second copy of an entry.
bool insertRows(const QList<RecordData>& rows)
{
    for (const RecordData& row : rows) {
        // All owners are checked before any insert, so an owner that is already present leaves the
        // database without a single new row.
        if (row.Level == Level::FolderOwner && !IsPathFree(row)) {
            std::fprintf(stderr, "the database already holds %s (or cannot be read); nothing was added\n",
                         qPrintable(row.Folder_Owner));
            return false;
        }
    }
    std::array<int, 5> perLevel{};
    for (const RecordData& row : rows) {
        // The first failed insert stops the run; rows already in the scratch copy are discarded,
        // because main then returns before copying it back.
        if (!InsertEntry(row)) {
            return false;
        }
        // depthOf gives 1 for an owner up to 5 for a document, hence the -1 for the array index.
        ++perLevel[static_cast<std::size_t>(depthOf(row.Level) - 1)];
    }
    std::printf("%d folder owners, %d file cabinets, %d hanging folders, %d file folders, %d documents\n", perLevel[0],
                perLevel[1], perLevel[2], perLevel[3], perLevel[4]);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly one argument is accepted; a usage error exits with 2 and every other failure with 1.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: dossaro_sample <program-folder>\n");
        return 2;
    }
    const QDir folder(QFileInfo(args[1]).absoluteFilePath());
    if (!QFileInfo::exists(folder.filePath(kDatabaseFileName)) ||
        !QFileInfo::exists(folder.filePath(kWorkgroupFileName))) {
        std::fprintf(stderr, "%s lacks the data files: copy the empty ones there first\n",
                     qPrintable(QDir::toNativeSeparators(folder.path())));
        return 1;
    }
    const QList<RecordData> rows = sampleRows(kSeed);
    // Names are checked before anything is copied, so a name that is too long changes no file.
    if (!namesFit(rows)) {
        return 1;
    }
    // The XXXXXX is replaced by a unique suffix, and QTemporaryDir removes the scratch folder and
    // its copies when main returns.
    const QTemporaryDir scratch(QDir(scratchParent()).filePath(QStringLiteral("dossaro-sample-XXXXXX")));
    if (!scratch.isValid() || !copyDataFiles(folder, QDir(scratch.path()))) {
        return 1;
    }
    // Before any database call: the program folder and the settings file are read from the environment.
    qputenv("DOSSARO_HOME", QFile::encodeName(scratch.path()));
    // A settings path the caller already set is kept; otherwise the real program folder's settings
    // file is used, so the state written below does not land in the scratch folder.
    if (qEnvironmentVariableIsEmpty("DOSSARO_SETTINGS")) {
        qputenv("DOSSARO_SETTINGS", QFile::encodeName(folder.filePath(QStringLiteral("Dossaro.ini"))));
    }
    ConsoleMessages messages;
    MessageService::install(&messages);
    const bool filled = insertRows(rows);
    MessageService::install(nullptr);
    if (!filled) {
        return 1;
    }
    // A first look should show documents: the explorer reopens the first file folder that has some.
    for (const RecordData& row : rows) {
        // Rows list each container before its contents, so the first document row lies in the
        // first file folder that has any documents.
        if (row.Level == Level::Document) {
            writeSetting(setting::CurrentState, nodeKeyFor(row));
            break;
        }
    }
    // Only the database is copied back; the copy of the workgroup file is removed with the scratch
    // folder.
    return replaceFile(QDir(scratch.path()).filePath(kDatabaseFileName), folder.filePath(kDatabaseFileName)) ? 0 : 1;
}
