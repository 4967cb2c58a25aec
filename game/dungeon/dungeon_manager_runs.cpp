// DungeonManager, inside the instances: the layout spawn, the difficulty choices and states,
// the timers, the completions with their records and announcements, the passage to a timed
// run. The rules are DungeonInstances', DungeonDifficulty's and DungeonRecords'; here the
// answers are sent and the console and the players told.
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/data/class_table.hpp"
#include "game/dungeon/dungeon_manager.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Transport;
using engine::Variant;

namespace {

// A designer's or a rule's sentence filled in order, each "%s" or "%d" taking the next value
// as text: no format string ever reaches printf from data.
std::string fill(std::string_view pattern, const std::vector<std::string>& values) {
    // The result is built by copying, so an inserted value is never scanned again: a player name
    // that contains "%s" comes out as typed. The letter after the percent sign makes no
    // difference, since values are already text. For example " %de du classement." with {"3"}
    // gives " 3e du classement.".
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A percent sign that ends the pattern, or stands before another character, is copied as
        // it is.
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char c = pattern[i + 1];
            if (c == 's' || c == 'd') {
                // With no value left, the placeholder is dropped from the sentence and nothing is
                // read past the end of the list.
                if (next < values.size()) out += values[next++];
                ++i;
                continue;
            }
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// Drops the participant keys and keeps the entries, which is the array form the records store
// under "players".
Variant participant_list(const DungeonInstances::Participants& players) {
    Variant out = Variant::array();
    for (const auto& [key, entry] : players) out.push_back(entry);
    return out;
}

// An entry without a name still takes its place in the list, as "?".
std::string names_of(const DungeonInstances::Participants& players) {
    std::string out;
    for (const auto& [key, entry] : players) {
        if (!out.empty()) out += ", ";
        out += engine::variant_string(entry, "name", "?");
    }
    return out;
}

}  // namespace

// Outside a node tree there is no clock, and the time reads 0.
int64_t DungeonManager::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

DungeonRecords& DungeonManager::records() {
    // The store is built on first use, from the path set at that moment. Without a tree the clock
    // is null and DungeonRecords falls back to the system clock.
    if (!_records) {
        const engine::Clock* clock = tree() ? &tree()->clock() : nullptr;
        _records = std::make_unique<DungeonRecords>(_records_file, clock);
    }
    return *_records;
}

void DungeonManager::set_records_file(const std::filesystem::path& file) {
    _records_file = file;
    // Dropping the store makes the next records() call open a new one on the new path. A reference
    // obtained earlier from records() dangles after this.
    _records.reset();
}

// --- difficulty ---------------------------------------------------------------------------

int DungeonManager::difficulty_of_zone(const std::string& zone) const {
    // A zone with no live instance counts as difficulty 1, the only difficulty whose completions
    // are ranked.
    const DungeonInstances::Instance* record = _instances.instance(zone);
    return record ? record->difficulty : 1;
}

// A key is one letter followed by a positive decimal id: "p12" gives peer 12 alone, and "g7" gives
// what the group_members hook returns for group 7. Anything else gives an empty list, so callers
// simply reach nobody.
std::vector<int> DungeonManager::peers_of_key(const std::string& key) const {
    if (key.size() < 2) return {};
    char* end = nullptr;
    const long id = std::strtol(key.c_str() + 1, &end, 10);
    // The parse must stop at the end of the text, so "p12x" is refused. The upper bound is tested
    // before the id is narrowed to int.
    if (!end || *end != '\0' || id <= 0 || id > INT32_MAX) return {};
    if (key[0] == 'p') return {static_cast<int>(id)};
    if (key[0] == 'g' && _server_hooks.group_members) return _server_hooks.group_members(static_cast<int>(id));
    return {};
}

void DungeonManager::send_difficulty_state(int peer, const std::string& dungeon, const std::string& key,
                                           const std::string& refusal) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || !s->has_transport() || !s->is_peer_connected(peer)) return;
    // A live instance answers with the difficulty it was created with or holds now, and the stored
    // choice counts only when there is none. The client also receives whether the instance exists,
    // next to the refusal word, which is empty when nothing was refused.
    const DungeonInstances::Instance* record = _instances.instance(composite_zone(dungeon, key));
    const int level = record ? record->difficulty : _difficulty.choice(key, dungeon);
    engine::MultiplayerSession::of(this)->call_remote_to(peer, this, "_receive_difficulty_state", dungeon,
                                                         static_cast<int64_t>(level), record != nullptr, refusal);
}

// Reaches the whole group for a "g" key and one player for a "p" key. Peers that are no longer
// connected are skipped by send_difficulty_state.
void DungeonManager::push_difficulty_state(const std::string& dungeon, const std::string& key) {
    for (int peer : peers_of_key(key)) send_difficulty_state(peer, dungeon, key, "");
}

void DungeonManager::server_difficulty_state(int peer, const std::string& npc_name) {
    if (!_server_hooks.gate_dungeon) return;
    // The dungeon comes from the server's own hook for this peer and NPC, not from a name sent by
    // the client. An empty answer ends the request without a reply.
    const std::string dungeon = _server_hooks.gate_dungeon(peer, npc_name);
    if (dungeon.empty()) return;
    send_difficulty_state(peer, dungeon, instance_key_for(_groups->instance_group(peer), peer), "");
}

void DungeonManager::server_set_difficulty(int peer, const std::string& npc_name, int64_t difficulty) {
    const int64_t now = now_msec();
    auto last = _last_set_msec.find(peer);
    // A request that comes too soon is dropped without a reply and does not renew the stamp, so
    // repeated requests do not push the end of the wait further away.
    if (last != _last_set_msec.end() && now - last->second < DungeonDifficulty::SET_MIN_INTERVAL_MSEC) return;
    // The stamp is set before the checks below, so a request refused as "leader" or "locked" uses
    // up the interval too.
    _last_set_msec[peer] = now;
    if (!_server_hooks.gate_dungeon) return;
    const std::string dungeon = _server_hooks.gate_dungeon(peer, npc_name);
    if (dungeon.empty()) return;
    const int group = _groups->instance_group(peer);
    const std::string key = instance_key_for(group, peer);
    // Only a real group has a leader to check; a player alone, with group 0, chooses freely. The
    // refusal carries the current level, so the client can show the right value again.
    if (group > 0 && _server_hooks.leads_group && !_server_hooks.leads_group(peer)) {
        send_difficulty_state(peer, dungeon, key, "leader");
        return;
    }
    // The choice is closed while an instance exists for this key, and the refusal reports that
    // instance's level.
    if (_instances.instance(composite_zone(dungeon, key))) {
        send_difficulty_state(peer, dungeon, key, "locked");
        return;
    }
    // The choice is stored before the push, because send_difficulty_state reads it back for each
    // peer.
    _difficulty.set_choice(key, dungeon, difficulty);
    push_difficulty_state(dungeon, key);
}

// --- layout spawn -------------------------------------------------------------------------

void DungeonManager::spawn_layout(const std::string& zone) {
    // Layout and row are looked up by the base zone, without the instance key, while the monsters
    // and the instance record use the full zone. Both ways out seal the layout: false when the
    // layout, the row or the spawn hook is missing, true after the loop.
    const std::string base = strip_instance_key(zone);
    std::shared_ptr<const DungeonLayout> layout = monster_layout(base);
    const DungeonRow* row = dungeon_row(base);
    if (!layout || !row || !_server_hooks.spawn_monster) {
        _instances.seal_layout(zone, false);
        return;
    }
    // The damage handlers below can be called after this function returns, so they hold a node
    // reference that gives null once the manager is gone, rather than a plain this.
    engine::NodeRef<DungeonManager> self(this);
    for (const DungeonMonsterEntry& entry : layout->monsters) {
        Variant payload = {{"scene_path", entry.monster_scene},
                           {"position", engine::vec2_to_variant(entry.position)},
                           {"scale", engine::vec2_to_variant(entry.scale)},
                           {"zone", zone},
                           {"root_overrides", entry.root_overrides},
                           {"child_overrides", entry.child_overrides}};
        engine::Node* monster = _server_hooks.spawn_monster(std::move(payload));
        // A monster that failed to spawn is not registered, so it is not among the monsters the
        // instance knows.
        if (!monster) continue;
        std::vector<std::string> runs;
        // A monster belongs to each run that lists its scene. One scene can therefore serve
        // several runs, and a monster in no run gets an empty list.
        for (const DungeonRun& run : row->runs)
            if (std::find(run.monster_scenes.begin(), run.monster_scenes.end(), entry.monster_scene) !=
                run.monster_scenes.end())
                runs.push_back(run.id);
        _instances.add_monster(zone, *monster, entry.monster_scene, !entry.optional, runs);
        if (!_server_hooks.watch_damage) continue;
        // The handler holds the zone key and run ids, never the record: it may be gone by then.
        const bool required = !entry.optional;
        // Each hit may start the dungeon timer and the timers of the monster's runs, all with the
        // same time reading. Everything is looked up again by zone at each hit, because the record
        // may have changed or gone since the spawn.
        _server_hooks.watch_damage(*monster, [self, zone, runs, required](double amount) {
            DungeonManager* m = self.get();
            if (!m) return;
            const int64_t now = m->now_msec();
            // An optional monster does not start the dungeon timer, though it can still start the
            // runs it belongs to. Members are told only when start_timer answers true.
            if (required && m->_instances.start_timer(zone, amount, now)) {
                if (const DungeonInstances::Instance* record = m->_instances.instance(zone))
                    for (int peer : record->members) m->send_timer(peer, zone, "");
            }
            for (const std::string& id : runs) {
                // When start_run answers false there is nothing new to show, so no timer is sent
                // for that run.
                if (!m->_instances.start_run(zone, id, amount, now)) continue;
                const DungeonInstances::Instance* record = m->_instances.instance(zone);
                if (!record) continue;
                // Run participants are keyed by text, so peer ids are compared as text. Going
                // through the instance members keeps the message to participants who are still
                // inside; keys starting with "h:" match no peer.
                for (const DungeonInstances::Run& run : record->runs)
                    if (run.id == id)
                        for (const auto& [key, who] : run.participants)
                            for (int peer : record->members)
                                if (std::to_string(peer) == key) m->send_timer(peer, zone, id);
            }
        });
    }
    // This comes after the loop, so the layout is sealed only once the monsters that did spawn
    // have been added.
    _instances.seal_layout(zone, true);
}

// --- timers -------------------------------------------------------------------------------

void DungeonManager::send_timer(int peer, const std::string& zone, const std::string& run_id) {
    // Sends the dungeon's timer when run_id is empty, otherwise that run's. Nothing goes out if
    // the instance, the run or the connection is missing.
    const DungeonInstances::Instance* record = _instances.instance(zone);
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!record || !s || !s->has_transport() || !s->is_peer_connected(peer)) return;
    int64_t start = record->start_msec;
    int64_t final_ms = record->final_ms;
    if (!run_id.empty()) {
        const DungeonInstances::Run* found = nullptr;
        for (const DungeonInstances::Run& run : record->runs)
            if (run.id == run_id) found = &run;
        if (!found) return;
        start = found->start_msec;
        final_ms = found->final_ms;
    }
    // Server and client clocks have different origins, so an elapsed time is sent instead of a
    // start time. A timer not yet started travels as -1.
    const int64_t elapsed = start >= 0 ? now_msec() - start : -1;
    s->call_remote_to(peer, this, "_receive_timer", zone, elapsed, final_ms, run_id,
                      static_cast<int64_t>(record->difficulty));
}

void DungeonManager::_receive_timer(const std::string& zone, int64_t elapsed_ms, int64_t final_ms,
                                    const std::string& run_id, int64_t difficulty) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    // Only the server may set timers, and overlong names are refused before anything is stored.
    if (!s || s->sender_id() != Transport::SERVER_PEER || zone.size() > ZONE_ARG_MAX || run_id.size() > NPC_NAME_MAX)
        return;
    ClientTimer timer;
    timer.zone = zone;
    // The start is rebuilt on the local clock: with 7000 ms elapsed and a local time of 90000, it
    // becomes 83000. Capping at INT32_MAX, nearly 25 days, bounds the subtraction, and any
    // negative value becomes the single mark -1.
    timer.start_msec = elapsed_ms >= 0 ? now_msec() - std::min<int64_t>(elapsed_ms, INT32_MAX) : -1;
    timer.final_ms = final_ms >= 0 ? std::min<int64_t>(final_ms, INT32_MAX) : -1;
    timer.difficulty = DungeonDifficulty::clamp_difficulty(difficulty);
    // The run id also picks the slot: empty replaces the dungeon timer, anything else the run
    // timer. There is one slot of each kind, so a second run's timer takes the place of the first.
    timer.run_id = run_id;
    (run_id.empty() ? _dungeon_timer : _run_timer) = std::move(timer);
}

std::optional<DungeonManager::TimerInfo> DungeonManager::local_timer_info() const {
    const std::string zone = own_zone ? own_zone() : std::string();
    if (zone.empty()) return std::nullopt;
    // A run timer for the player's current zone is preferred to the dungeon's. One left from
    // another zone is ignored, and so is a dungeon timer whose zone does not match.
    const bool in_run = !_run_timer.zone.empty() && _run_timer.zone == zone;
    const ClientTimer& timer = in_run ? _run_timer : _dungeon_timer;
    if (timer.zone.empty() || timer.zone != zone) return std::nullopt;
    TimerInfo info;
    // A timer is in one of three states: finished once it has a final time, waiting while it has
    // neither final nor start time, and running otherwise.
    info.finished = timer.final_ms >= 0;
    info.waiting = !info.finished && timer.start_msec < 0;
    info.difficulty = timer.difficulty;
    if (in_run) {
        // The run id serves as label until the row gives a display name, so an id unknown to this
        // side's data is still shown. The dungeon's own timer gets no label here.
        info.label = timer.run_id;
        if (const DungeonRow* row = dungeon_row(strip_instance_key(zone)))
            for (const DungeonRun& run : row->runs)
                if (run.id == timer.run_id) info.label = run.display_name;
    }
    // A finished timer stays at its final time, a waiting one shows 0:00.00, and a running one is
    // worked out anew at each call.
    const int64_t shown = info.finished ? timer.final_ms : info.waiting ? 0 : now_msec() - timer.start_msec;
    info.text = DungeonRecords::format_time(shown);
    return info;
}

// --- completion, records and announcements ------------------------------------------------------

void DungeonManager::fixed_update(double) {
    // Completions are looked for at each fixed step, but only while at least one instance exists.
    if (!_instances.zones().empty()) check_completions();
}

void DungeonManager::check_completions() {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    // A connected client stops here, since completions are decided by the server. Without a
    // session or transport the check goes on, which covers local play.
    if (s && s->has_transport() && !s->is_server()) return;
    for (const DungeonInstances::Completion& done : _instances.check_completion(now_msec(), _server_hooks.is_dead))
        complete(done);
}

void DungeonManager::tell_participants(const DungeonInstances::Participants& players, const std::string& text) {
    if (!_server_hooks.tell) return;
    for (const auto& [key, entry] : players) {
        // Keys starting with "h:" do not name a peer and atoi would read them as 0, so they are
        // skipped. The other keys are peer ids as text.
        if (key.rfind("h:", 0) == 0) continue;
        _server_hooks.tell(std::atoi(key.c_str()), text);
    }
}

// An empty run_id means the dungeon itself was finished, otherwise one of its runs. Both paths
// send the final timers first, then the texts and the ranking.
void DungeonManager::complete(const DungeonInstances::Completion& done) {
    const DungeonInstances::Instance* record = _instances.instance(done.zone);
    const DungeonRow* row = dungeon_row(strip_instance_key(done.zone));
    if (!record || !row) return;
    if (done.run_id.empty()) {
        engine::log_info(
            format_text("[DUNGEON] %s terminé en %s", done.zone.c_str(), DungeonRecords::format_time(done.ms).c_str()));
        // Timers go to the members now in the instance, while the sentences go to the
        // participants; the two sets are kept separately.
        for (int peer : record->members) send_timer(peer, done.zone, "");
        // Once the shortcut was taken the time is told but never reaches the records.
        if (record->shortcut) {
            tell_participants(record->participants, fill("%s terminé en %s, par le raccourci : hors classement.",
                                                         {row->display_name, DungeonRecords::format_time(done.ms)}));
            return;
        }
        record_and_announce(row->zone, row->display_name, done.ms, record->participants, record->difficulty);
        return;
    }
    // The live run supplies the participants and the row supplies the display name, so both must
    // be found under the same id.
    const DungeonInstances::Run* run = nullptr;
    for (const DungeonInstances::Run& r : record->runs)
        if (r.id == done.run_id) run = &r;
    const DungeonRun* data = nullptr;
    for (const DungeonRun& r : row->runs)
        if (r.id == done.run_id) data = &r;
    if (!run || !data) return;
    // Only participants who are still members receive the final time of the run.
    for (const auto& [key, entry] : run->participants)
        for (int peer : record->members)
            if (std::to_string(peer) == key) send_timer(peer, done.zone, done.run_id);
    if (done.ms < 0) {
        // Its monsters fell before any hit: it has no time to rank.
        engine::log_info(
            format_text("[DUNGEON] %s : épreuve %s terminée sans chrono", done.zone.c_str(), done.run_id.c_str()));
        tell_participants(run->participants, fill("%s terminé.", {data->display_name}));
        return;
    }
    engine::log_info(format_text("[DUNGEON] %s : épreuve %s terminée en %s", done.zone.c_str(), done.run_id.c_str(),
                                 DungeonRecords::format_time(done.ms).c_str()));
    // The key joins zone and run id, so a run has its own ranking next to the dungeon's.
    record_and_announce(DungeonRecords::run_record_key(row->zone, data->id), data->display_name, done.ms,
                        run->participants, record->difficulty);
}

void DungeonManager::record_and_announce(const std::string& record_key, const std::string& name, int64_t ms,
                                         const DungeonInstances::Participants& players, int difficulty) {
    // The category counts every participant entry, those keyed "h:" included: one peer with one
    // such entry is ranked as a duo.
    const std::string category = DungeonRecords::category_for_size(players.size());
    const std::string label = DungeonRecords::category_label(category);
    const std::string time = DungeonRecords::format_time(ms);
    // Only difficulty 1 is ranked. Other levels tell the players their time and leave before the
    // records are touched.
    if (difficulty != 1) {
        tell_participants(
            players, fill("%s terminé en %s (%s, difficulté %d).", {name, time, label, std::to_string(difficulty)}));
        return;
    }
    // The insertion comes before the sentences, because they need the rank and the best time that
    // stood before this one.
    const DungeonRecords::Ranked ranked = records().insert_time(record_key, category, ms, participant_list(players));
    engine::log_info(format_text("[DUNGEON] classement %s : %s (%s, rang %d)", record_key.c_str(), time.c_str(),
                                 category.c_str(), ranked.rank));
    std::string line = fill("%s terminé en %s (%s).", {name, time, label});
    // Rank 0 means the time did not enter the list, so no place is added. Rank 1 has its own
    // announcement to everyone below.
    if (ranked.rank >= 2) line += fill(" %de du classement.", {std::to_string(ranked.rank)});
    tell_participants(players, line);
    if (ranked.rank != 1 || !_server_hooks.tell_all) return;
    std::string news = fill("Nouveau record ! %s : %s en %s (%s).", {name, names_of(players), time, label});
    // The previous best is -1 when the category was empty, and then there is no old record to
    // quote.
    if (ranked.previous_best >= 0)
        news += fill(" Ancien record : %s.", {DungeonRecords::format_time(ranked.previous_best)});
    _server_hooks.tell_all(news);
}

void DungeonManager::record_arena(const std::string& scene, int64_t waves, const Variant& players) {
    // A game with no wave done or no player leaves no trace in the ranking.
    if (waves <= 0 || !players.is_array() || players.empty()) return;
    const std::string category = DungeonRecords::category_for_size(players.size());
    const DungeonRecords::Ranked ranked = records().insert_waves(scene, category, waves, players);
    // Rank 0 means the list was full of results at least as good.
    if (ranked.rank == 0) return;
    engine::log_info(format_text("[ARENE] classement %s : %lld vagues, rang %d", category.c_str(),
                                 static_cast<long long>(waves), ranked.rank));
    if (ranked.rank != 1 || !_server_hooks.tell_all) return;
    std::string names;
    for (const Variant& p : players) {
        if (!names.empty()) names += ", ";
        names += engine::variant_string(p, "name", "?");
    }
    std::string news = fill("Nouveau record d'arène ! %s : %d vagues (%s).",
                            {names, std::to_string(waves), DungeonRecords::category_label(category)});
    // For waves, 0 marks an empty list, unlike times, where the mark is -1.
    if (ranked.previous_best > 0) news += fill(" Ancien record : %d vagues.", {std::to_string(ranked.previous_best)});
    _server_hooks.tell_all(news);
}

Variant DungeonManager::get_records_payload() {
    const Variant& classes = ClassTable::classes();
    // Stored players carry a class id; the display name is looked up when the payload is built, so
    // it follows the current class table. An id the table does not know is shown as it is.
    auto shown_players = [&classes](const Variant& list) {
        Variant out = Variant::array();
        for (const Variant& p : list) {
            const std::string id = engine::variant_string(p, "class");
            std::string class_name = id;
            if (auto it = classes.find(id); it != classes.end())
                class_name = engine::variant_string(*it, "display_name", id);
            out.push_back(Variant{{"name", engine::variant_string(p, "name", "?")},
                                  {"class", class_name},
                                  {"level", engine::variant_int(p, "level", 1)}});
        }
        return out;
    };
    auto categories = [this, &shown_players](const std::string& key, const char* field) {
        Variant out = Variant::object();
        // Each category gets a key even when it has no record, so the reader finds an empty array
        // rather than a missing one.
        for (const char* category : DungeonRecords::CATEGORY_ORDER) {
            Variant shown = Variant::array();
            for (const Variant& e : records().list(key, category)) {
                // The list is stored best first, so stopping early keeps the best entries.
                if (static_cast<int>(shown.size()) >= DungeonRecords::RECORDS_SHOWN) break;
                shown.push_back(Variant{{field, e.value(field, 0)}, {"players", shown_players(e["players"])}});
            }
            out[category] = std::move(shown);
        }
        return out;
    };
    Variant dungeons = Variant::array();
    for (const DungeonRow& row : DUNGEONS) {
        // Arenas are ranked by waves instead of time and go under the separate "arena" key.
        if (row.arena) continue;
        dungeons.push_back(Variant{{"scene", row.zone},
                                   {"name", row.display_name.empty() ? row.zone : row.display_name},
                                   {"categories", categories(row.zone, "ms")}});
        // Runs follow their dungeon as entries of their own, and their combined record key takes
        // the place of the scene.
        for (const DungeonRun& run : row.runs) {
            const std::string key = DungeonRecords::run_record_key(row.zone, run.id);
            dungeons.push_back(Variant{{"scene", key},
                                       {"name", run.display_name.empty() ? run.id : run.display_name},
                                       {"categories", categories(key, "ms")}});
        }
    }
    return Variant{{"dungeons", std::move(dungeons)},
                   {"arena", Variant{{"categories", categories(ARENA_ZONE, "waves")}}}};
}

// --- counts, passage, status ----------------------------------------------------------------

int DungeonManager::characters_in_instance(const std::string& zone) const {
    const DungeonInstances::Instance* record = _instances.instance(zone);
    if (!record) return 0;
    int count = 0;
    // Each member counts once, plus the heroes the hook reports for that peer: two members with 1
    // and 3 heroes make 6 characters.
    for (int peer : record->members) count += 1 + (_server_hooks.hero_count ? _server_hooks.hero_count(peer) : 0);
    return count;
}

int DungeonManager::party_scale_for_instance(const std::string& zone) {
    DungeonInstances::Instance* record = _instances.instance(zone);
    if (!record) return 0;
    // The scale only rises during an instance's life: after a count of 4, a departure that leaves
    // 2 still gives 4. Calling this stores the new maximum as well as returning it.
    record->scale_players = std::max(record->scale_players, characters_in_instance(zone));
    return record->scale_players;
}

void DungeonManager::server_passage(int peer, const std::string& npc_name) {
    if (!_server_hooks.pass || !_server_hooks.zone_of) return;
    // The zone is read before the pass hook runs, so the rest works on the zone the peer was in
    // when the request came.
    const std::optional<std::string> zone = _server_hooks.zone_of(peer);
    if (!zone) return;
    const std::optional<std::vector<std::string>> bosses = _server_hooks.pass(peer, npc_name);
    // No value means the passage was not granted, which differs from an empty boss list: that one
    // is a granted passage with no shortcut.
    if (!bosses) return;
    // The character is saved after any granted passage, even where the zone is no dungeon instance
    // and the lines below stop.
    if (_server_hooks.save_character) _server_hooks.save_character(peer);
    const DungeonRow* row = dungeon_row(strip_instance_key(*zone));
    if (!row || !_instances.instance(*zone)) return;
    std::vector<std::string> run_ids;
    // One NPC may open several runs; each run that names it is joined together.
    for (const DungeonRun& run : row->runs)
        if (run.passeur == npc_name) run_ids.push_back(run.id);
    DungeonInstances::Participants joining;
    if (_server_hooks.participants_of) joining = _server_hooks.participants_of(peer);
    // A timer goes out for each run id join_runs returns, so the player sees the run even before
    // its first hit.
    for (const std::string& id : _instances.join_runs(*zone, run_ids, joining)) send_timer(peer, *zone, id);
    if (!bosses->empty() && _instances.take_shortcut(*zone, *bosses))
        engine::log_info(format_text("[DUNGEON] %s : raccourci vers les boss, pas de classement", zone->c_str()));
}

void DungeonManager::server_zone_accepted(int peer, const std::string& zone) {
    // The peer leaves these instances through server_leave_instance, the same path as for any
    // departure by that call.
    for (const std::string& other : _instances.instances_of(peer, zone)) server_leave_instance(other, peer);
}

Variant DungeonManager::status_rows() const {
    Variant out = Variant::array();
    const int64_t now = now_msec();
    for (const std::string& zone : _instances.zones()) {
        const DungeonInstances::Instance* record = _instances.instance(zone);
        const DungeonRow* row = dungeon_row(strip_instance_key(zone));
        int alive = 0;
        for (const DungeonInstances::Monster& m : record->monsters) {
            // A monster whose node is gone counts as fallen. Without the is_dead hook, every node
            // that still exists counts as alive.
            engine::Node* node = m.node.get();
            if (node && !(_server_hooks.is_dead && _server_hooks.is_dead(*node))) ++alive;
        }
        Variant members = Variant::array();
        for (int peer : record->members) members.push_back(peer);
        // Elapsed time is cut to whole seconds, so 7999 ms gives 7, and it is -1 before the timer
        // starts. A zone without a row is listed under its own key as name.
        out.push_back(Variant{{"zone", zone},
                              {"name", row ? row->display_name : zone},
                              {"members", std::move(members)},
                              {"monsters_alive", alive},
                              {"monsters_total", record->monster_total},
                              {"elapsed_s", record->start_msec >= 0 ? (now - record->start_msec) / 1000 : -1},
                              {"finished", record->finished},
                              {"final_ms", record->final_ms},
                              {"difficulty", record->difficulty}});
    }
    return out;
}

}  // namespace velmora::game
