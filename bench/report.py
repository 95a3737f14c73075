#!/usr/bin/env python3
"""Turns the results that bench/run gathered into one Markdown table.

  report.py RESULTS_DIR

RESULTS_DIR holds spin.json, players.json, caller_input.json and caller_charset.json (Google
Benchmark's JSON), idle.json and stdio_spin.json (from visit.py), socket_idle.json (from
socket_link.py), startup.json, memory.json, latency.json and syscalls.json (from ratios.py: each
against its baselines), nodes_idle.json (from nodes.py), nodes_saving.json, hang_up_saves.json
and kills.json (from bench_nodes), gone.json (from gone_caller.py), carrier_drop.json (from
carrier_drop.py), web_first_screen.json (from web_first_screen.mjs) and
crowd_PLACE_DISK_CALLERS.json (from crowd.py); a file that is missing or holds an error shows as
"not measured" with its reason.
"""

import json
import os
import sys


def load(folder, name):
    path = os.path.join(folder, name)
    try:
        with open(path) as text:
            return json.load(text)
    except (OSError, ValueError) as error:
        try:
            with open(path + ".err") as why:
                reason = why.read().strip().splitlines()[-1]
        except (OSError, IndexError):
            reason = str(error)
        return {"error": reason}


def benchmark(results, name, statistic="median"):
    """One benchmark's entry: its aggregate `statistic` when repeated, else its single run."""
    if "error" in results:
        return {"error": results["error"]}
    single = None
    for entry in results.get("benchmarks", []):
        run = entry.get("run_name", entry.get("name", ""))
        if run != name and not run.startswith(name + "/"):
            continue
        if entry.get("error_occurred"):
            return {"error": entry.get("error_message", "failed")}
        if entry.get("aggregate_name") == statistic:
            return entry
        if entry.get("run_type") == "iteration":
            single = entry
    return single or {"error": "no result for " + name}


def microseconds(entry):
    """CPU time per iteration in microseconds."""
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[entry.get("time_unit", "ns")]
    return entry["cpu_time"] * scale


def time_and_rate(entry):
    """CPU time per iteration and bytes per second, for a benchmark that counts its bytes."""
    return "%.1f µs (%.0f MB/s)" % (microseconds(entry), entry["bytes_per_second"] / 1e6)


def first_door(results, link=None):
    """The first door's entry of a ratios.py figure, with the figure's own fields beside it
    (the baselines); `link` picks one line's entry of the latency figure."""
    if "error" in results:
        return results
    if not results.get("doors"):
        return {"error": "no door measured"}
    entry = dict(results)
    entry.update(results["doors"][0][link] if link else results["doors"][0])
    return entry


def calls_text(per_key):
    """System calls per key, most frequent first: "poll 3, read 1, …; 7 in all"."""
    calls = sorted(per_key.items(), key=lambda item: (-item[1], item[0]))
    shown = ", ".join("%s %.3g" % (name, count) for name, count in calls if count >= 0.05)
    return "%s; %.3g in all" % (shown, sum(per_key.values()))


def verdict(met):
    return "met" if met else "**missed**"


def main():
    folder = sys.argv[1]
    spin = load(folder, "spin.json")
    players = load(folder, "players.json")
    startup = load(folder, "startup.json")
    idle = load(folder, "idle.json")
    memory = load(folder, "memory.json")
    stdio = load(folder, "stdio_spin.json")
    latency = load(folder, "latency.json")
    syscalls = load(folder, "syscalls.json")
    socket_idle = load(folder, "socket_idle.json")
    nodes_idle = load(folder, "nodes_idle.json")
    nodes_saving = load(folder, "nodes_saving.json")
    kills = load(folder, "kills.json")
    hang_up_saves = load(folder, "hang_up_saves.json")
    hostile = load(folder, "hostile.json")
    caller_input = load(folder, "caller_input.json")
    caller_charset = load(folder, "caller_charset.json")
    rows = []

    def row(figure, entry, show, goal, judge=None):
        if "error" in entry:
            reason = entry["error"]
            reason = reason if len(reason) <= 100 else reason[:100] + "…"
            rows.append((figure, "not measured: " + reason.replace("|", "/"), goal, "-"))
            return
        rows.append((figure, show(entry), goal, verdict(judge(entry)) if judge else "reported"))

    row("CPU while waiting: 10 s at the main menu", idle,
        lambda e: "%.6f s (%.4f%% of a core; median of %s s)" % (
            e["cpu_seconds"], 100 * e["share_of_core"],
            ", ".join("%.4f" % cpu for cpu in e["windows_cpu_seconds"])),
        "≤ 0.001 s", lambda e: e["cpu_seconds"] <= 0.001)
    row("CPU while waiting on a socket (DOOR32.SYS, telnet): 10 s at the main menu", socket_idle,
        lambda e: "%.2f s" % e["cpu_seconds"], "0", lambda e: e["cpu_seconds"] == 0)
    for link, base, goal in (("socket", "socket_echo", 1.5), ("pty", "pty_echo", None)):
        name = {"socket": "a loopback socket (DOOR32.SYS, telnet)",
                "pty": "a pseudo-terminal (the caller on standard I/O)"}[link]
        row("caller's key to the first byte of the answer, %s: × a C echo on the same line"
            % name, first_door(latency, link),
            lambda e, b=base: "**%.2f×** (median %.3f ms, p99 %.3f ms; echo %.3f ms; %d keys)" % (
                e["ratio"], e["median_ms"], e["p99_ms"], e[b + "_median_ms"], e["keys"]),
            "≤ %.1f×" % goal if goal else "report",
            (lambda e, g=goal: e["ratio"] <= g) if goal else None)
    row("system calls per key at an entry field, socket link (strace)", first_door(syscalls),
        lambda e: "%s (a C echo: %s)" % (calls_text(e["per_key"]), calls_text(e["echo_per_key"])),
        "report")
    for telnet in (0, 1):
        row("a 2 KiB paste read at once and taken key by key, telnet %s" % ("on" if telnet else "off"),
            benchmark(caller_input, "BM_PastedBlock/telnet:%d" % telnet),
            time_and_rate, "report")
    row("a full screen of art encoded as UTF-8 for the caller",
        benchmark(caller_charset, "BM_Utf8Screen"),
        time_and_rate, "report")
    for speed in (4, 0):
        row("writes per losing spin, SpeedFactor %d, fake link" % speed,
            benchmark(spin, "BM_SpinOutput/SpeedFactor:%d" % speed),
            lambda e: "%d writes, %d pauses" % (e["writes"], e["pauses"]),
            "≤ pauses + 2", lambda e: e["writes"] <= e["write_limit"])
    for speed, factor, pauses in (("19200", 4, 266), ("2400", 0, 8)):
        entry = stdio if "error" in stdio else stdio["speeds"][speed]
        if "error" not in entry and not entry["lost"]:
            entry = {"error": "no losing spin in %d tries" % entry["spins"]}
        row("writes per losing spin over standard I/O at %s (SpeedFactor %d), strace" % (
            speed, factor), entry,
            lambda e, p=pauses: "%d writes, %d bytes; %d pauses (%d slept)" % (
                e["writes"], e["bytes"], p, e["pauses"]),
            "≤ pauses + 2", lambda e, p=pauses: e["writes"] <= p + 2)
    row("bytes per losing spin (music on), fake link",
        benchmark(spin, "BM_SpinOutput/SpeedFactor:4"),
        lambda e: "%d bytes" % e["bytes"], "report")
    for speed in (4, 0):
        row("CPU per spin, fake clock, SpeedFactor %d" % speed,
            benchmark(spin, "BM_SpinCpu/SpeedFactor:%d" % speed),
            lambda e: "%.1f µs" % microseconds(e), "≤ 100 µs",
            lambda e: microseconds(e) <= 100)
    row("start-up, fork and exec to the first byte on the caller's line (returning player, "
        "caller on standard I/O, timed by a C launcher): × /bin/echo timed the same way",
        first_door(startup),
        lambda e: "**%.2f×** (%.2f ms; echo %.2f ms; median of %d rounds)" % (
            e["echo_ratio"], 1e3 * e["median_seconds"], 1e3 * e["echo_median_seconds"],
            e["rounds"]), "≤ 1.3×", lambda e: e["echo_ratio"] <= 1.3)
    row("start-up, from the exec (stamped in the child) to the first screen's first line on the "
        "caller's line: × /bin/echo timed the same way", first_door(startup),
        lambda e: "**%.2f×** (%.2f ms; echo %.2f ms)" % (
            e["exec_echo_ratio"], 1e3 * e["exec_median_seconds"],
            1e3 * e["echo_exec_median_seconds"]), "≤ 1.2×", lambda e: e["exec_echo_ratio"] <= 1.2)
    row("start-up: × the least C++ program linked like the door", first_door(startup),
        lambda e: "**%.2f×** (minimal %.2f ms); %d flushes to disk and %d files replaced before "
        "the first byte" % (e["minimal_ratio"], 1e3 * e["minimal_median_seconds"],
                            e["flushes_before_first_screen"], e["renames_before_first_screen"]),
        "report; none")
    row("peak resident memory of a whole visit", first_door(memory),
        lambda e: "**%.2f MiB** (%d KiB) = %.2f× the least C++ program (%d KiB)" % (
            e["peak_rss_kib"] / 1024, e["peak_rss_kib"], e["minimal_ratio"], e["minimal_kib"]),
        "≤ 3 MiB", lambda e: e["peak_rss_kib"] <= 3072)
    row("player file: load + rank + save of 100, in memory",
        benchmark(players, "BM_PlayerFileInMemory"),
        lambda e: "%.1f µs" % microseconds(e), "≤ 50 µs", lambda e: microseconds(e) <= 50)
    row("player file: load + rank + save of 100, on disk with flush",
        benchmark(players, "BM_PlayerFileOnDisk"),
        lambda e: "%.2f ms wall, %.2f ms CPU" % (
            e["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[e["time_unit"]],
            microseconds(e) / 1e3), "report")
    row("nodes at once: 8 × 12 players × 25 saves",
        benchmark(players, "BM_NodesAtOnce"),
        lambda e: "%d of 96 records right; %.0f saves/s" % (
            e["records_right"], e["saves_per_second"]),
        "all 96 right; report saves/s", lambda e: e["records_right"] == 96)

    row("many nodes: %s doors waiting at the main menu, their CPU together over 10 s"
        % nodes_idle.get("doors", 64), nodes_idle,
        lambda e: "%.6f s (%.4f%% of a core)" % (e["cpu_seconds"], 100 * e["share_of_core"]),
        "≤ 0.064 s", lambda e: e["cpu_seconds"] <= 0.064)
    row("many nodes: %s nodes saving back to back, %s saves each" % (
        nodes_saving.get("nodes", 16), nodes_saving.get("saves_each", 50)), nodes_saving,
        lambda e: "%.0f saves/s; a save with its wait for the lock: median %.1f ms, 99th "
                  "percentile %.1f ms, slowest %.1f ms; %d of %d records right" % (
                      e["saves_per_second"], 1e3 * e["median_save_seconds"],
                      1e3 * e["p99_save_seconds"], 1e3 * e["slowest_save_seconds"],
                      e["records_right"], e["nodes"]),
        "slowest < 1 s; all right", lambda e: e["slowest_save_seconds"] < 1.0
        and e["records_right"] == e["nodes"])
    row("the save of a caller who hung up, %s nodes saving at once: × an ordinary (Q) save "
        "beside it" % hang_up_saves.get("nodes", 16), hang_up_saves,
        lambda e: "median **%.2f×** (%.1f ms against %.1f ms), slowest **%.2f×** (%.1f ms "
                  "against %.1f ms)" % (
                      e["median_ratio"], 1e3 * e["hang_up_median_seconds"],
                      1e3 * e["quit_median_seconds"], e["slowest_ratio"],
                      1e3 * e["hang_up_slowest_seconds"], 1e3 * e["quit_slowest_seconds"]),
        "slowest < the 5-s bound", lambda e: e["hang_up_slowest_seconds"] < 5.0)
    row("a node killed %s times in the middle of a save" % kills.get("kills", 200), kills,
        lambda e: "%d hidden temporaries beside the player file, %d once the next node saved; "
                  "%d players in the file" % (e["temporaries_left"],
                                              e["temporaries_left_after_next_save"],
                                              e["players_in_file"]),
        "0 after the next save", lambda e: e["temporaries_left_after_next_save"] == 0)

    def against_quiet(e, case):
        return e[case]["peak_mib"] / e["quiet"]["peak_mib"]

    row("a hostile caller: 1 MiB of refused keys at a field, then a 10 MiB paste at the machine, "
        "and the visit goes on: peak memory × a quiet visit", hostile,
        lambda e: "**%.2f×** (%.2f MiB; quiet %.2f MiB); %d bytes back for the refused keys, %d "
                  "for the paste; exit %d" % (
                      against_quiet(e, "floods"), e["floods"]["peak_mib"], e["quiet"]["peak_mib"],
                      e["floods"]["refused_keys_sent_back_bytes"],
                      e["floods"]["paste_sent_back_bytes"], e["floods"]["exit"]),
        "< 8 MiB; the visit ends normally",
        lambda e: e["floods"]["peak_mib"] < 8 and e["floods"]["exit"] == 0)
    row("a hostile caller: 30, 100 and 300 MiB of refused keys at the bank, telnet on and off, "
        "worst of three runs each: peak memory × a quiet visit", hostile,
        lambda e: "; ".join("%s **%.2f×** (%.2f MiB, exit %d)" % (
            name.replace("_mib", " MiB").replace("_raw", " telnet off"),
            e["big"][name]["peak_mib"] / e["quiet"]["peak_mib"], e["big"][name]["peak_mib"],
            e["big"][name]["exit"]) for name in sorted(e["big"], key=lambda n: (len(n), n))),
        "< 8 MiB every run; the visit ends normally",
        lambda e: all(r["peak_mib"] < 8 and r["exit"] == 0 for r in e["big"].values()))
    row("a slow caller on TCP reading 30 bytes a second through a 16 KiB send buffer: seconds kept "
        "× the bound watched", hostile,
        lambda e: "**%.2f×** (%.1f s of %.0f s; %s)" % (
            e["slow"]["kept_seconds"] / e["slow"]["bound_seconds"], e["slow"]["kept_seconds"],
            e["slow"]["bound_seconds"], "still there" if e["slow"]["still_there"] else "ended"),
        "kept to the bound", lambda e: e["slow"]["still_there"])
    row("a caller whose packets stop at the bank (network namespace, iptables DROP): seconds to "
        "the door's end × the 60-s goal", hostile,
        lambda e: ("not measured: " + e["vanished"]["skipped"]) if "skipped" in e["vanished"]
        else "**%.2f×** (%.1f s; exit %d; %s)" % (
            e["vanished"]["seconds"] / 60.0, e["vanished"]["seconds"], e["vanished"]["exit"],
            e["vanished"]["cause"].strip()),
        "< 60 s, reported as a hang-up",
        lambda e: "skipped" not in e["vanished"] and e["vanished"]["seconds"] < 60)
    row("a hostile caller who stops reading on a local socket (1 MiB of refused keys, 4 KiB "
        "windows): seconds to the door's end × the 7-s stall wait", hostile,
        lambda e: "**%.2f×** (%.2f s; peak %.2f MiB = %.2f× quiet; exit %d, nothing saved)" % (
            e["stalled"]["seconds"] / 7.0, e["stalled"]["seconds"], e["stalled"]["peak_mib"],
            against_quiet(e, "stalled"), e["stalled"]["exit"]),
        "≤ 7 s past the stall, < 8 MiB",
        lambda e: e["stalled"]["seconds"] < 8 and e["stalled"]["peak_mib"] < 8)

    def crowd_text(e, t):
        held = e["held_share_of_each_second"]
        text = ("holds median %.2f ms, p99 %.1f ms, longest %.1f ms (**%.1f×** tmpfs's longest, "
                "%.1f ms); without a flush p99 %.1f ms, longest %.1f ms; the lock held at most "
                "%.0f%% of a second; %.0f starts/s (tmpfs %.0f/s); errors: %s; %d of %d players "
                "played; %s" % (
                    e["holds"]["p50_ms"], e["holds"]["p99_ms"], e["holds"]["max_ms"],
                    e["holds"]["max_ms"] / t["holds"]["max_ms"], t["holds"]["max_ms"],
                    e["holds_not_flushing"]["p99_ms"], e["holds_not_flushing"]["max_ms"],
                    100 * held["max"], e["starts_per_second"], t["starts_per_second"],
                    ", ".join("%s × %d" % item for item in sorted(e["error_codes"].items()))
                    or "none", e["played"], e["returning"],
                    "%d records wrong" % e["records_wrong_count"] if e["records_wrong_count"]
                    else "every record right"))
        return text

    for callers in (100, 400):
        for disk, how in (("quiet", "a quiet disk"),
                          ("busy", "two other writers flushing to it (dd oflag=dsync)")):
            ext4 = load(folder, "crowd_ext4_%s_%d.json" % (disk, callers))
            tmpfs = load(folder, "crowd_tmpfs_%s_%d.json" % (disk, callers))
            entry = ext4 if "error" in ext4 else (tmpfs if "error" in tmpfs else ext4)
            row("a crowd at the door: %d callers at once (%d players of a full table, the rest "
                "turned away) on ext4, %s: the player file's lock beside a tmpfs" % (
                    callers, callers // 4, how), entry,
                lambda e, t=tmpfs: crowd_text(e, t),
                "no error 70 or 9; every record right",
                lambda e: not set(e["error_codes"]) & {"70", "9"}
                and e["records_wrong_count"] == 0 and list(e["exit_statuses"]) == ["0"])

    gone = load(folder, "gone.json")
    cases = [(when, line) for line in ("loopback", "2400")
             for when in ("waiting", "writing", "spinning", "long")]

    def found(e, case):
        return e.get("%s_%s" % case, {}).get("seconds")

    row("a caller who vanishes (every packet of its side dropped) while the door waits for a key, "
        "writes (4 KiB send buffer), is mid-spin and 1 s into a long screen (H), on the loopback "
        "and at 2400 bit/s (veth, tc tbf, a 30-s queue): seconds to the door's end, the slowest × "
        "the 60-s goal", gone,
        lambda e: ("not measured: " + e["skipped"]) if "skipped" in e else
        "**%.2f×**; %s; reported as %s" % (
            max(found(e, c) or 1e9 for c in cases) / 60.0,
            ", ".join("%s %s %s" % (c[0], c[1], "%.1f s" % found(e, c) if found(e, c) else "not")
                      for c in cases),
            "; ".join(sorted({e["%s_%s" % c].get("cause", "").split(" / ")[0] for c in cases}))),
        "< 60 s each, reported as vanished",
        lambda e: "skipped" not in e and all((found(e, c) or 1e9) < 60 and "vanished" in
                                             e["%s_%s" % c].get("cause", "") for c in cases))
    row("a caller who stops reading on TCP while its side answers (1 MiB of refused keys, 4 KiB "
        "buffers set after the connection was made): seconds kept after its last key × the 300-s "
        "idle limit",
        gone,
        lambda e: ("not measured: " + e["skipped"]) if "skipped" in e else
        "**%.2f×** (%.1f s; %s)" % (
            (e["stopped"].get("after_last_key") or 0) / 300.0,
            e["stopped"].get("after_last_key") or 0, e["stopped"].get("cause", "still there")),
        "kept to the idle limit, then stopped reading",
        lambda e: "skipped" not in e and (e["stopped"].get("after_last_key") or 0) >= 295)
    row("a slow caller on TCP reading 30 bytes a second through a 1 KiB receive buffer: seconds "
        "kept × the bound watched", gone,
        lambda e: ("not measured: " + e["skipped"]) if "skipped" in e else
        "**%.2f×** (%.1f s of %.0f s; %s)" % (
            e["slow"]["kept_seconds"] / e["slow"]["bound_seconds"], e["slow"]["kept_seconds"],
            e["slow"]["bound_seconds"], "still there" if e["slow"]["still_there"] else "ended"),
        "kept to the bound", lambda e: "skipped" not in e and e["slow"]["still_there"])

    carrier = load(folder, "carrier_drop.json")
    drops = ("bank", "waiting", "spinning", "long")
    stops = ("stopped_modem", "stopped_bare")
    f2s = ("f2_dead", "f2_dead_soon", "f2_at_drop", "f2_live")

    def ends(e, names):
        return "; ".join("%s %.1f s (exit %s, %s, %s of %s spins saved)" % (
            n, e[n]["seconds"] or 0, e[n].get("exit"), e[n].get("cause", "no report").split(
                " / ")[-1], e[n]["spins_saved"], e[n]["spins_played"]) for n in names)

    def kept_all(e, names, cause):
        return all(e[n].get("error") == 99 and cause in e[n].get("cause", "") and
                   e[n]["spins_saved"] == e[n]["spins_played"] for n in names)

    row("a serial caller whose carrier drops (a pseudo-terminal with a modem's lines) at the bank, "
        "at the machine's key wait, mid-spin and 1 s after H: seconds to the door's end, the "
        "slowest × the 2-s goal", carrier,
        lambda e: "**%.2f×**; %s" % (max(e[d]["seconds"] or 1e9 for d in drops) / 2.0,
                                      ends(e, drops)),
        "< 2 s each, error 99 carrier lost, the spins played saved",
        lambda e: all((e[d]["seconds"] or 1e9) < 2 for d in drops) and
        kept_all(e, drops, "carrier lost"))
    row("a serial caller who stops reading from the pull of the handle, pressing keys: seconds to "
        "the door's end with a modem's carrier up × the 300-s idle limit, and on a line with no "
        "modem lines × the 7-s wait", carrier,
        lambda e: "**%.2f×**, **%.2f×**; %s" % ((e["stopped_modem"]["seconds"] or 0) / 300.0,
                                                (e["stopped_bare"]["seconds"] or 0) / 7.0,
                                                ends(e, stops)),
        "kept to the idle limit and 7 s past the stall; stopped reading, the spin saved",
        lambda e: kept_all(e, stops, "stopped reading"))
    row("F2 on the sysop's keyboard at the machine, 1 s, 0.2 s and no time after the serial "
        "caller's carrier dropped, and with it up: seconds to the door's end", carrier,
        lambda e: ends(e, f2s), "at once (< 1 s), exit 0, nothing saved",
        lambda e: all((e[f]["seconds"] or 1e9) < 1 and e[f].get("exit") == 0 and not e[f]["saved"]
                      for f in f2s))

    league_sync = load(folder, "league_sync.json")
    league_hub = load(folder, "league_hub.json")
    row("league: one sync of %s files in the inbound (strangers' and one member's packet): seconds "
        "and peak memory × listing, reading and removing them" % league_sync.get("files", 10001),
        league_sync,
        lambda e: "**%.2f×** (%.3f s; baseline %.3f s); memory **%.2f×** (%d KiB; baseline %d KiB);"
                  " %d files left" % (e["ratio"], e["sync_seconds"], e["baseline_seconds"],
                                      e["memory_ratio"], e["sync_peak_kib"],
                                      e["baseline_peak_kib"], e["inbound_left"]),
        "one sync takes all; report", lambda e: e["inbound_left"] == 0)
    row("league: packets through a hub of four, one sync each: packets per second × reading, "
        "verifying and writing each for two members, flushed", league_hub,
        lambda e: "**%.2f×** (%.1f packets/s; baseline %.1f/s); %d relayed" % (
            e["ratio"], e["packets_per_second"], e["baseline_per_second"], e["relayed"]),
        "each relayed to both others; report",
        lambda e: e["relayed"] == 2 * e["packets"])

    web = load(folder, "web_first_screen.json")
    row("a new caller on the web page in Chromium (websockify, the telnet front end, the door): "
        "Enter at the name to the first screen drawn, on the loopback", web,
        lambda e: "%.3f s (median of %d; %d bytes not UTF-8)" % (
            e["loopback"]["median"], e["rounds"], e["loopback"]["not_utf8_bytes"]),
        "report; 0 bytes not UTF-8", lambda e: e["loopback"]["not_utf8_bytes"] == 0)
    row("the same through a line that holds every byte 0.6 s each way: × its round trip; bytes "
        "that are not UTF-8", web,
        lambda e: "**%.2f×** (%.2f s at %.1f s of round trip, median of %d); %d bytes not UTF-8" % (
            e["far"]["median"] / e["far"]["round_trip"], e["far"]["median"],
            e["far"]["round_trip"], e["rounds"], e["far"]["not_utf8_bytes"]),
        "0 bytes not UTF-8; report", lambda e: e["far"]["not_utf8_bytes"] == 0)

    print("| figure | measured | goal | |")
    print("|---|---|---|---|")
    for figure, measured, goal, met in rows:
        print("| %s | %s | %s | %s |" % (figure, measured, goal, met))


if __name__ == "__main__":
    main()
