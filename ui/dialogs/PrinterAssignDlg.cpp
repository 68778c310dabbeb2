#include "ui/dialogs/PrinterAssignDlg.h"

#include "job/targets/OutputTarget.h"
#include "job/targets/PortAssignment.h"
#include "lib/GgtDummy.h"
#include "lib/widgets/DialogPlacement.h"
#include "platform/PlatformFile.h"
#include "platform/PrinterDevices.h"
#include "ui/dialogs/MessageDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

// The assignment an item stands for.
constexpr int AssignmentRole = Qt::UserRole;

QString FromUtf8(const std::string& Text) { return QString::fromStdString(Text); }

void AddChoice(QListWidget* List, const QString& Text, const std::string& Assignment)
{
    auto* item = new QListWidgetItem(Text, List);
    item->setData(AssignmentRole, FromUtf8(Assignment));
}

} // namespace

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

void TPrinterAssignDialog::FillList(int Port, const std::string& Assignment)
{
    TChoices choices;
    if (FChoices) {
        choices = *FChoices;
    } else {
        ListPrintQueues(choices.Queues, choices.QueueError);
        choices.Devices = FindPrinterDevices();
    }

    ChoiceList->clear();
    AddChoice(ChoiceList, QStringLiteral("Standarddrucker des Drucksystems"), QueuePort(""));
    for (const TPrintQueue& queue : choices.Queues) {
        QString text = FromUtf8(queue.Name);
        if (!queue.Description.empty())
            text += QStringLiteral(" – ") + FromUtf8(queue.Description);
        if (queue.IsDefault)
            text += QStringLiteral(" (Standard)");
        AddChoice(ChoiceList, text, QueuePort(queue.Name));
    }
    if (!choices.QueueError.empty()) {
        auto* note = new QListWidgetItem(FromUtf8(choices.QueueError), ChoiceList);
        note->setFlags(Qt::NoItemFlags);
    }
    // The port's own device comes first among the devices, found or not.
    const TPortDevices defaults = DefaultPortDevices();
    const std::string own = defaults[static_cast<std::size_t>(std::clamp(Port, 1, 4) - 1)];
    AddChoice(ChoiceList, FromUtf8(own) + QStringLiteral(" (Vorgabe)"), own);
    for (const std::string& device : choices.Devices) {
        if (device != own)
            AddChoice(ChoiceList, FromUtf8(device), device);
    }

    for (int i = 0; i < ChoiceList->count(); ++i) {
        if (ChoiceList->item(i)->data(AssignmentRole).toString() == FromUtf8(Assignment)) {
            ChoiceList->setCurrentRow(i);
            break;
        }
    }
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
