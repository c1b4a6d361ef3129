#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>

namespace vx {

// What the program knows of the job its Create-Job made: what it sent, and
// what the scheduler's answer to it said.
struct CreatedJob {
    int id = 0;
    QString user;     // requesting-user-name
    QString name;     // job-name
    QString queue;    // the queue's name
    QString uuid;     // job-uuid of the answer, or of the question on the creating connection; empty: none
    // The question for the job-uuid, asked on the connection that made the
    // job and answered there without an error, showed that the scheduler
    // gives none. Not so when it was refused, not answered, answered after
    // the library reconnected, or not asked.
    bool givesNoUuid = false;
    // The scheduler's clock, in seconds since the epoch: time-at-creation of
    // the answer, and the HTTP Date of the answer; nullopt when missing.
    std::optional<qint64> createdAt;
    std::optional<qint64> answeredAt;
    // How long the Create-Job took from its request to its answer, on the
    // program's own clock.
    qint64 exchangeMs = 0;
};

// What a scheduler said of a job (Get-Job-Attributes); nullopt or empty for
// an attribute its answer lacked.
struct SeenJob {
    std::optional<int> id;
    QString uuid;
    QString owner;       // job-originating-user-name
    QString name;        // job-name
    QString printerUri;  // job-printer-uri
    std::optional<qint64> createdAt;  // time-at-creation
    std::optional<int> state;         // job-state (3 pending ... 9 completed)
    std::optional<int> documents;     // number-of-documents
    QString stateMessage;             // job-state-message
};

// Whether the job seen is provably the one created: a uuid learned for it
// must match; without one, and only for a scheduler shown to give none,
// owner, name, printer and a creation time within the Create-Job's
// exchange (the scheduler's clock, to the second) must all match. A number
// alone is no proof: a scheduler that restarted may give it to another job,
// even the same user's of the same second, and one that hides another
// user's attributes gives too little.
bool IsOwnJob(const CreatedJob& created, const SeenJob& seen);

// What the scheduler's word on a job means for a document that went to it
// in full without an answer.
struct JobVerdict {
    enum Kind {
        Taken,    // it has the document: printing, stopped, printed, or held or queued with it
        Failed,   // cancelled or aborted: it prints nothing
        Waiting,  // queued or held without a document, which may still be on its way
        Unknown,  // not provably the program's job, or a state the program cannot read
    } kind = Unknown;
    QString reason;  // Failed: the scheduler's message, else the state
};
JobVerdict JudgeJob(const CreatedJob& created, const SeenJob& seen);

// Whether a job provably the program's own may be cancelled as one that
// holds no document: only while it still waits without one (never one that
// is printing, printed or ended).
bool MayCancelJob(const CreatedJob& created, const SeenJob& seen);

}  // namespace vx
