#pragma once
#include <QString>

namespace vx {

// The model ids the model check knows, compared with the whole reply to
// GS I 1 as hexadecimal text.
struct ModelIdRow {
    const char* id;        // reply text, upper-case digits
    const char* english;   // name shown in English
    const char* japanese;  // name shown in Japanese (full-width letters)
};

// The HRV-450's own id: accepted without a question.
inline constexpr const char* kHrv450ModelId = "75";

// The other models, in the order they are tested.
const ModelIdRow* ModelIdTable(int* count);

// True when the reply is exactly the HRV-450's id.
bool ModelIdAccepted(const QString& reply);

// The model named in the prompt: the table's name, or "Other Model" /
// "その他のモデル" followed by " (" reply ")" when the reply is not empty.
QString DetectedModelName(const QString& reply, bool japanese);

// The whole question of the model check for a refused reply.
QString ModelCheckPrompt(const QString& reply, bool japanese);

}  // namespace vx
