#pragma once

// The dialog that assigns a device file or a print queue to one of the ports LPT1 to LPT4:
// it lists the queues of the print system and the printer devices found, shows the port's
// current assignment, and on OK gives the chosen one in the form the settings file keeps
// ("cups:NAME", "cups:" for the default destination, or a device path).

#include "job/targets/PrintQueues.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// What a port's hint says about its assignment: "Warteschlange laser", "Standarddrucker",
// or the device path.
QString AssignmentHint(const std::string& Assignment);

class TPrinterAssignDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TPrinterAssignDialog(QWidget* Parent = nullptr);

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

    QLabel* CurrentLabel = nullptr;
    QLabel* ListLabel = nullptr;
    QListWidget* ChoiceList = nullptr;
    QLabel* AssignLabel = nullptr;
    QLineEdit* AssignEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void FillList(int Port, const std::string& Assignment);
    std::string Entry() const;
    void AcceptIfPort();

    struct TChoices
    {
        std::vector<TPrintQueue> Queues;
        std::string QueueError;
        std::vector<std::string> Devices;
    };
    std::optional<TChoices> FChoices;
};
