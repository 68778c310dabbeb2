#pragma once

// The dialog that assigns a device file or a print queue to one of the ports LPT1 to LPT4:
// it lists the queues of the print system and the printer devices found, shows the port's
// current assignment, and on OK gives the chosen one in the form the settings file keeps
// ("cups:NAME", "cups:" for the default destination, or a device path).
//
// The print system is asked on a thread of the dialog's own: a scheduler that is slow or has
// stopped answering may take up to SchedulerTimeoutMs, and the dialog answers the user all the
// while. Until its answer comes the list shows the devices and the note
// "Warteschlangen werden gesucht …" where the queues will go. Closing the dialog gives the
// question up; an answer that comes after that is dropped.

#include "job/targets/cups/PrintQueues.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TJobThread;

// What a port's hint says about its assignment: "Warteschlange laser", "Standarddrucker",
// or the device path.
QString AssignmentHint(const std::string& Assignment);

class TPrinterAssignDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TPrinterAssignDialog(QWidget* Parent = nullptr);
    // Gives up a question still out with the print system and waits for its thread, which
    // stops waiting for the answer at its next look at the flag.
    ~TPrinterAssignDialog() override;

    // Shows the choices for port Port (1..4) with Assignment as the current one, its top left
    // corner at APos (a negative coordinate centres it). Returns true when closed with OK and
    // only then sets Assignment; an empty entry gives the port's own device back. An entry
    // that cannot be a port (PortDeviceProblem: a relative path, a regular file) is refused
    // with an error message, and the dialog stays open.
    bool Execute(QPoint APos, int Port, std::string& Assignment);

    // The choices the next Execute offers instead of asking the print system and looking for
    // devices (QueueError: why no queue could be listed, empty when none).
    void SetChoices(std::vector<TPrintQueue> Queues, const std::string& QueueError,
        std::vector<std::string> Devices);

    // True from the moment Execute has asked the print system until its thread has ended,
    // also when the dialog was closed before the answer came.
    bool ListingQueues() const;

    // Closing the dialog, by OK or not, gives up the question to the print system.
    void done(int Result) override;

    // What the list shows while the print system has not answered yet.
    static QString SearchingNote();

    QLabel* CurrentLabel = nullptr;
    QLabel* ListLabel = nullptr;
    QListWidget* ChoiceList = nullptr;
    QLabel* AssignLabel = nullptr;
    QLineEdit* AssignEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    struct TListing;

    void FillList(int Port, const std::string& Assignment);
    // Puts the queues (or the reason why there are none) where the list shows them: at Row.
    void AddQueues(int Row, const std::vector<TPrintQueue>& Queues, const std::string& Error);
    void SelectAssignment(const QString& Assignment);
    std::string Entry() const;
    void AcceptIfPort();
    void StartListing();
    void Launch(const std::shared_ptr<TListing>& Listing);
    void ListingEnded();

    struct TChoices
    {
        std::vector<TPrintQueue> Queues;
        std::string QueueError;
        std::vector<std::string> Devices;
    };
    std::optional<TChoices> FChoices;

    TJobThread* FLister = nullptr;
    // The question whose answer the list waits for; none once it came or the dialog closed.
    std::shared_ptr<TListing> FListing;
    // The question whose thread runs: the one above, or one given up that has not ended yet
    // (the next one starts when it has).
    std::shared_ptr<TListing> FRunning;
    // The note in the list that stands for the queues not yet listed; owned by the list.
    QListWidgetItem* FSearchingItem = nullptr;
};
