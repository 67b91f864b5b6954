// Online scores: log in to the score server, upload a record, fetch a table.
// Each operation makes one blocking HTTP/1.0 request and returns the body of
// the reply. The request tokens are built here too.
#pragma once
#include <string>

#include "media/base/list.h"
#include "scores/scores.h"

namespace scores {

// The player's credentials for the score server (remembered in the score file).
extern std::string& OnlineName;
extern std::string& OnlinePassword;
// Records fetched from the server; GameMode stored as -(mode) - 1.
extern media::ObjList<Scores>& OnlineScoreList;

// Where the server listens: the build's THORNWICK_SCORE_HOST, port 80.
// Tests point these elsewhere.
extern std::string ServerHost;
extern int ServerPort;

// No credentials and an empty online table; the server stays as set (tests).
void ResetOnline();

// Replaces each of * " ' - + & ? { } [ ] ~ # \ / : ; in OnlineName and
// OnlinePassword by "_".
void SanitiseCredentials();

// The reply's body: the text between the first "\n\n" and the next one (and
// again after every further pair of empty lines).
std::string ExtractBody(const std::string& reply);

// Game variant -> table number on the server: mode + 100 level + 1000 flags.
int TableNumber(int gameMode, int level, int gameFlags);

// The record as uploaded: eight fields, "|" + BestSeparator + "|", Best[1..30].
std::string UploadRecordText(const Scores& record);

// Request tokens, built from the sanitised credentials.
std::string CredentialsToken();                  // Scramble(name|password, GameCode)
std::string LoginInput();                        // Scramble(name|C, DefaultKey)
std::string UploadInput(const Scores& record);   // Scramble(name|C|R, DefaultKey)

// Whether the last request to the server got its reply's headers back
// whole; false when the server could not be reached or did not answer in
// time (its reply body is then empty).
bool ServerAnswered();

// The three operations. Login and SubmitScore answer "WRONG PASSWORD" without
// contacting the server when the name or password has fewer than 4 characters.
std::string Login(const std::string& input);
std::string SubmitScore(const std::string& input);
std::string FetchTables(int tableNumber);

}  // namespace scores
