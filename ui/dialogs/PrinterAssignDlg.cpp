#include "ui/dialogs/PrinterAssignDlg.h"

#include "job/targets/OutputTarget.h"
#include "job/targets/PortAssignment.h"
#include "lib/GgtDummy.h"
#include "lib/widgets/DialogPlacement.h"
#include "lib/widgets/JobThread.h"
#include "platform/PlatformFile.h"
#include "platform/PrinterDevices.h"
#include "ui/dialogs/MessageDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// The assignment an item stands for.
constexpr int AssignmentRole = Qt::UserRole;

QString FromUtf8(const std::string& Text) { return QString::fromStdString(Text); }

QListWidgetItem* MakeChoice(const QString& Text, const std::string& Assignment)
{
    auto* item = new QListWidgetItem(Text);
    item->setData(AssignmentRole, FromUtf8(Assignment));
    return item;
}

void AddChoice(QListWidget* List, const QString& Text, const std::string& Assignment)
{
    List->addItem(MakeChoice(Text, Assignment));
}

// A line of the list that says something and cannot be chosen.
QListWidgetItem* MakeNote(const QString& Text)
{
    auto* note = new QListWidgetItem(Text);
    note->setFlags(Qt::NoItemFlags);
    return note;
}

} // namespace

// One question to the print system, shared by the dialog and the thread that asks it: a
// dialog that has given it up need not wait for the thread.
struct TPrinterAssignDialog::TListing
{
    // Set on the user-interface thread, looked at by the waits of the lister's thread.
    std::atomic<bool> Abandoned = false;
    // Written by the lister's thread, read on the user-interface thread after it has ended.
    std::vector<TPrintQueue> Queues;
    std::string Error;
};

QString AssignmentHint(const std::string& Assignment)
{
    if (!IsQueuePort(Assignment))
        return FromUtf8(Assignment);
    const std::string queue = QueueOfPort(Assignment);
    if (queue.empty())
        return QStringLiteral("Standarddrucker");
    return QStringLiteral("Warteschlange ") + FromUtf8(queue);
}

TPrinterAssignDialog::TPrinterAssignDialog(QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("PrinterAssignDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(300, 262);

    CurrentLabel = new QLabel(this);
    CurrentLabel->setObjectName(QStringLiteral("CurrentLabel"));
    CurrentLabel->setGeometry(10, 10, 280, 16);
    CurrentLabel->setTextFormat(Qt::PlainText);

    ListLabel = new QLabel(QStringLiteral("Warteschlangen und Geräte:"), this);
    ListLabel->setObjectName(QStringLiteral("ListLabel"));
    ListLabel->setGeometry(10, 34, 280, 16);

    ChoiceList = new QListWidget(this);
    ChoiceList->setObjectName(QStringLiteral("ChoiceList"));
    ChoiceList->setGeometry(10, 52, 280, 130);
    ListLabel->setBuddy(ChoiceList);

    AssignLabel = new QLabel(QStringLiteral("&Zuordnung:"), this);
    AssignLabel->setObjectName(QStringLiteral("AssignLabel"));
    AssignLabel->setGeometry(10, 193, 68, 16);

    AssignEdit = new QLineEdit(this);
    AssignEdit->setObjectName(QStringLiteral("AssignEdit"));
    AssignEdit->setGeometry(80, 190, 210, 21);
    AssignLabel->setBuddy(AssignEdit);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(130, 226, 75, 25);
    OKBtn->setDefault(true);

    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(215, 226, 75, 25);

    connect(OKBtn, &QPushButton::clicked, this, &TPrinterAssignDialog::AcceptIfPort);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ChoiceList, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* Current, QListWidgetItem*) {
            if (Current && (Current->flags() & Qt::ItemIsEnabled))
                AssignEdit->setText(Current->data(AssignmentRole).toString());
        });
    connect(ChoiceList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* Item) {
        if (Item->flags() & Qt::ItemIsEnabled)
            AcceptIfPort();
    });

    setTabOrder(ChoiceList, AssignEdit);
    setTabOrder(AssignEdit, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    TranslateFormTexts(this, QStringLiteral("dialogs"));

    FLister = new TJobThread(QStringLiteral("Mosaikor-Warteschlangen"), this);
    connect(FLister, &TJobThread::Finished, this, &TPrinterAssignDialog::ListingEnded);
}

TPrinterAssignDialog::~TPrinterAssignDialog()
{
    if (FRunning)
        FRunning->Abandoned = true;
    FLister->Wait();
}

QString TPrinterAssignDialog::SearchingNote()
{
    return QStringLiteral("Warteschlangen werden gesucht …");
}

bool TPrinterAssignDialog::ListingQueues() const { return FLister->IsRunning(); }

void TPrinterAssignDialog::done(int Result)
{
    // Not waited for: the question ends at its next look at the flag, on its own thread.
    if (FListing) {
        FListing->Abandoned = true;
        FListing.reset();
    }
    QDialog::done(Result);
}

void TPrinterAssignDialog::StartListing()
{
    if (FListing)
        FListing->Abandoned = true;
    FListing = std::make_shared<TListing>();
    // One given up at the last close may still be running; this one follows when it has ended.
    if (!FLister->IsRunning())
        Launch(FListing);
}

void TPrinterAssignDialog::Launch(const std::shared_ptr<TListing>& Listing)
{
    FRunning = Listing;
    FLister->Start([Listing] {
        ListPrintQueues(Listing->Queues, Listing->Error, SchedulerTimeoutMs,
            [Listing] { return Listing->Abandoned.load(); });
    });
}

void TPrinterAssignDialog::ListingEnded()
{
    const std::shared_ptr<TListing> ended = std::exchange(FRunning, nullptr);
    if (!ended || ended != FListing) {
        // A question given up: its answer is dropped, and the one asked since goes out now.
        if (FListing)
            Launch(FListing);
        return;
    }
    FListing.reset();
    const int row = FSearchingItem ? ChoiceList->row(FSearchingItem) : -1;
    if (row < 0)
        return;
    delete ChoiceList->takeItem(row);
    FSearchingItem = nullptr;
    AddQueues(row, ended->Queues, ended->Error);
    // The port's queue can be marked only now that it is listed; a choice the user made
    // meanwhile stays.
    if (!ChoiceList->currentItem())
        SelectAssignment(AssignEdit->text().trimmed());
}

std::string TPrinterAssignDialog::Entry() const
{
    return AssignEdit->text().trimmed().toStdString();
}

void TPrinterAssignDialog::AcceptIfPort()
{
    // Refused here already, not only when a job finds it: the user sees at once what a port
    // may be, and the entry stays for mending.
    const std::string entry = Entry();
    if (!entry.empty() && !IsQueuePort(entry)) {
        const std::optional<TFileStatus> status = FileStatus(entry);
        if (const auto problem =
                PortDeviceProblem(entry, status ? std::optional(status->Kind) : std::nullopt)) {
            ErrorDialog(FromUtf8(*problem));
            AssignEdit->setFocus();
            return;
        }
    }
    accept();
}

void TPrinterAssignDialog::SetChoices(std::vector<TPrintQueue> Queues,
    const std::string& QueueError, std::vector<std::string> Devices)
{
    FChoices = TChoices { std::move(Queues), QueueError, std::move(Devices) };
}

void TPrinterAssignDialog::AddQueues(
    int Row, const std::vector<TPrintQueue>& Queues, const std::string& Error)
{
    for (const TPrintQueue& queue : Queues) {
        QString text = FromUtf8(queue.Name);
        if (!queue.Description.empty())
            text += QStringLiteral(" – ") + FromUtf8(queue.Description);
        if (queue.IsDefault)
            text += QStringLiteral(" (Standard)");
        ChoiceList->insertItem(Row++, MakeChoice(text, QueuePort(queue.Name)));
    }
    if (!Error.empty())
        ChoiceList->insertItem(Row, MakeNote(FromUtf8(Error)));
}

void TPrinterAssignDialog::SelectAssignment(const QString& Assignment)
{
    for (int i = 0; i < ChoiceList->count(); ++i) {
        if (ChoiceList->item(i)->data(AssignmentRole).toString() == Assignment) {
            ChoiceList->setCurrentRow(i);
            return;
        }
    }
    // Set through the view, so that the list does not make its first line the current one
    // when it gets the focus, which would put that line's assignment into the entry.
    ChoiceList->setCurrentIndex(QModelIndex());
}

void TPrinterAssignDialog::FillList(int Port, const std::string& Assignment)
{
    ChoiceList->clear();
    FSearchingItem = nullptr;
    AddChoice(ChoiceList, QStringLiteral("Standarddrucker des Drucksystems"), QueuePort(""));
    std::vector<std::string> devices;
    if (FChoices) {
        AddQueues(ChoiceList->count(), FChoices->Queues, FChoices->QueueError);
        devices = FChoices->Devices;
    } else {
        StartListing();
        FSearchingItem = MakeNote(SearchingNote());
        ChoiceList->addItem(FSearchingItem);
        devices = FindPrinterDevices();
    }
    // The port's own device comes first among the devices, found or not.
    const TPortDevices defaults = DefaultPortDevices();
    const std::string own = defaults[static_cast<std::size_t>(std::clamp(Port, 1, 4) - 1)];
    AddChoice(ChoiceList, FromUtf8(own) + QStringLiteral(" (Vorgabe)"), own);
    for (const std::string& device : devices) {
        if (device != own)
            AddChoice(ChoiceList, FromUtf8(device), device);
    }
    SelectAssignment(FromUtf8(Assignment));
}

bool TPrinterAssignDialog::Execute(QPoint APos, int Port, std::string& Assignment)
{
    const QString port = QStringLiteral("LPT") + QString::number(Port);
    setWindowTitle(QStringLiteral("Drucker zuordnen – ") + port);
    CurrentLabel->setText(port + QStringLiteral(" jetzt: ") + AssignmentHint(Assignment));
    FillList(Port, Assignment);
    AssignEdit->setText(FromUtf8(Assignment));
    ChoiceList->setFocus();
    PlaceFormAtPoint(this, APos);
    if (exec() != QDialog::Accepted)
        return false;
    const std::string chosen = Entry();
    Assignment = chosen.empty()
        ? DefaultPortDevices()[static_cast<std::size_t>(std::clamp(Port, 1, 4) - 1)]
        : chosen;
    return true;
}
