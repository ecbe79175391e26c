// The steps of sending that both forms of the sender share (the worker thread
// of board_sender.cpp, the frame's exchanges of board_sender_frame.cpp): the
// requests, and what each answer does to the outbox and to the run's stage.
#pragma once

#include <string>
#include <vector>

#include "board_client/board_sender.h"
#include "board_client/outbox.h"

enum class SubmitOutcome { Acknowledged, Refused, Retry };

// The player's name and key as the sender knows them now.
PlayerIdentity sender_player(BoardSender& sender);

// POST /api/runs with the entry's bytes; false when its file is gone meanwhile.
bool submission_request(const BoardSender& sender, const OutboxEntry& entry, const PlayerIdentity& player,
                        HttpRequest& request);

// 202: the file goes and the run's id joins `asking`; 400, 403, 413: the file
// is kept aside with the board's reason; anything else: try again later.
SubmitOutcome take_submission_answer(BoardSender& sender, const OutboxEntry& entry, const HttpResponse& response,
                                     std::vector<std::string>& asking);

// GET /api/runs/{id} for the run saved as `name`.
HttpRequest result_request(BoardSender& sender, const std::string& name);

// True once the board has given the run a final status (its stage set): verified,
// or any other status but "pending" (rejected, hidden, ...); false while pending or unanswered.
bool take_result_answer(BoardSender& sender, const std::string& name, const HttpResponse& response);
