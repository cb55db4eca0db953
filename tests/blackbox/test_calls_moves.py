"""One game played with every kind of move a caller can make: saving the first letter and
keeping it to the end, a preview taken back, a taken cell refused with two bells, the saved
letter offered and declined, a quit taken back at the choice and at the column prompt, keys
outside the prompt ignored, a wildcard picked in lower case, both discards chosen with a letter
held, and the held letter put into the last free cell by itself. The finished grid is then
scored like any other. Then the same game typed ahead in one burst, a case of its own."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorcall import (Call, Checks, make_door, player, remove_door, run_cases, seed_player_file,
                      write_dropfile)
from calltools import (ByteScript, grid_letters, listed_words, num, score_grid, set_game_letters,
                       shows_at)

ROWS = ["SHORTS", "XOQJTZ", "MANLYQ", "FAUNTQ", "CABLER", "VQXZJT"]
HELD_PROMPT = "Use Saved letter / New letter / Discard letter? (S N or D) ? "


def cell_place(n):
    """Screen row and column of grid cell n (1..36)."""
    c, r = (n - 1) // 6 + 1, (n - 1) % 6 + 1
    return 3 + 2 * r, 24 + 5 * c


def column_row(n):
    return "ABCDEF"[(n - 1) // 6], str((n - 1) % 6 + 1)


checks = Checks("calls: every kind of move")
in_order = grid_letters(ROWS, wildcards=(29,))
# Cell 36's letter is dealt first and saved; cells 1..35 follow, then the two discards.
dealt = in_order[35] + in_order[:35] + in_order[36:]


def case_every_kind_of_move(checks):
    door = make_door(games=1, days=1)
    seed_player_file(door, "06-15-2026")
    set_game_letters(door, 15, 1, dealt)
    dropfile = write_dropfile(door, "DORINFO")
    try:
        call = Call(door, dropfile, faketime="@2026-06-15 12:00:00")
        s = ByteScript(call)
        call.expect("Your Choice")
        s.send("3")
        s.expect("Put letter in Grid, Save or Discard ? (G S or D)  ?  ")
        s.send("S")
        s.expect(HELD_PROMPT)
        call.settle(0.2)
        checks.check(shows_at(call.caller, 10, 12, dealt[0]), "the saved letter shows in the HOLDING box")
        checks.check(shows_at(call.caller, 5, 12, dealt[1]), "the next letter is dealt at once")

        def place(n, prompt_seen=False):
            col, row = column_row(n)
            if not prompt_seen:
                s.expect(HELD_PROMPT)
            s.send("N")
            s.expect("Grid Column (A-F)  ?  ")
            s.send(col)
            s.expect("Grid Row  (1-6) ? ")
            s.send(row)
            s.expect("Sure  (Y/N)   ? ")
            s.send("Y")

        # Cell 1: a preview, taken back with N, then placed.
        s.send("N")
        s.expect("Grid Column (A-F)  ?  ")
        s.send("A")
        s.expect("Grid Row  (1-6) ? ")
        s.send("1")
        s.expect("Sure  (Y/N)   ? ")
        call.settle(0.2)
        preview = call.caller.screen.buffer[4][28]
        checks.check(preview.data == dealt[1] and (preview.fg, preview.bold) == ("brown", True),
                     "the preview stands in cell A1 in yellow")
        s.send("N")
        s.expect("Grid Column (A-F)  ?  ")
        call.settle(0.2)
        checks.check(shows_at(call.caller, 5, 29, " "), "N at Sure erases the preview")
        s.send("A")
        s.expect("Grid Row  (1-6) ? ")
        s.send("1")
        s.expect("Sure  (Y/N)   ? ")
        s.send("Y")
        s.expect(HELD_PROMPT)
        call.settle(0.2)
        placed = call.caller.screen.buffer[4][28]
        checks.check(placed.data == dealt[1] and (placed.fg, placed.bold) == ("magenta", True),
                     "placed in A1 in light magenta")

        # Cell 2: first aimed at the taken A1.
        bells = call.received.count(b"\x07")
        s.send("N")
        s.expect("Grid Column (A-F)  ?  ")
        s.send("A")
        s.expect("Grid Row  (1-6) ? ")
        s.send("1")
        s.expect("Sure  (Y/N)   ? ")
        call.settle(0.2)
        checks.check(shows_at(call.caller, 5, 29, dealt[1]), "no preview over a taken cell")
        s.send("Y")
        s.expect("         Sorry, Letter already in that spot              ")
        checks.check(call.received.count(b"\x07") == bells + 2, "two bells for a taken cell")
        s.expect("Grid Column (A-F)  ?  ", 10)
        s.send("A")
        s.expect("Grid Row  (1-6) ? ")
        s.send("2")
        s.expect("Sure  (Y/N)   ? ")
        s.send("Y")

        # Cell 3: keys outside the prompt ignored; the saved letter offered and declined; a quit at
        # the choice and one at the column prompt, both taken back.
        s.expect(HELD_PROMPT)
        s.send("G7")
        call.settle(0.3)
        checks.check(b"Grid Column" not in call.received[s.mark:] and b"Sure" not in call.received[s.mark:],
                     "G and 7 are not keys of the saved-letter prompt")
        s.send("S")
        s.expect("Sure  (Y/N)   ? ")
        s.send("N")
        s.expect(HELD_PROMPT)
        s.send("Q")
        s.expect(" No points for incomplete game, Really Quit ? (Y/N)  ")
        s.send("N")
        s.expect(HELD_PROMPT)
        s.send("N")
        s.expect("Grid Column (A-F)  ?  ")
        s.send("Q")
        s.expect("Sure  (Y/N)   ? ")
        s.send("N")
        s.expect("Grid Column (A-F)  ?  ")
        s.send("A")
        s.expect("Grid Row  (1-6) ? ")
        s.send("3")
        s.expect("Sure  (Y/N)   ? ")
        s.send("Y")

        for n in range(4, 36):
            if n == 29:
                s.expect("Wildcard - User Choice ... Pick a letter ( A to Z )  ")
                s.send("7")
                call.settle(0.2)
                checks.check(not call.received[s.mark:], "a digit picks no wildcard letter")
                s.send("e")
                s.expect(HELD_PROMPT)
                call.settle(0.2)
                checks.check(shows_at(call.caller, 5, 12, "E"), "a lower-case key picks its capital")
            place(n, prompt_seen=(n == 29))

        # The two discards with a letter held: the question which one, then the slots.
        s.expect(HELD_PROMPT)
        for slot, (row, col) in enumerate(((10, 71), (5, 71)), 1):
            s.send("D")
            s.expect("Discard Saved letter or New letter  (S or N) ? ")
            s.send("N")
            s.expect("Sure  (Y/N)   ? ")
            s.send("Y")
            if slot == 1:
                s.expect(HELD_PROMPT)
                call.settle(0.2)
                checks.check(shows_at(call.caller, row, col, dealt[36]), "the first discard in the lower slot")

        s.expect("Making your words list", 10)
        checks.check(b"Use Saved letter" not in call.received[s.mark:], "no prompt after the 38th letter")
        call.expect("CHECKING COMPLETED.", 20)
        call.settle(0.3)
        grid = "".join(call.caller.row(cell_place(n)[0])[cell_place(n)[1] - 1] for n in range(1, 37))
        checks.check(grid == in_order[:36].replace("*", "E"), f"the grid as placed, F6 from the holding space ({grid})")
        checks.check(shows_at(call.caller, 10, 12, " ") and shows_at(call.caller, 5, 12, " "),
                     "HOLDING and WORKING boxes blanked after the held letter went in")
        expected = score_grid(grid)
        checks.check(all(shows_at(call.caller, r, 60, t) for r, t in listed_words(expected["found"])),
                     "the word list")
        checks.check(shows_at(call.caller, 20, 37, "CHECKING COMPLETED.      " + num(expected["total"]) + " points "),
                     f"the total {expected['total']}")
        call.expect("View The Top 12 Scores? ", 15)
        call.send("N")
        call.expect("Returning you to Test BBS")
        checks.check(call.wait_exit(15) == 0, "the call ends with status 0")
        row = player(door, "Jane Caller")
        checks.check(row is not None and row["total"] == expected["total"], "the points reach the player file")
        call.close()
    except AssertionError as e:
        checks.check(False, f"call stopped: {e}")
    finally:
        remove_door(door)


def case_typed_ahead(checks):
    """The same game typed ahead in one burst, as a caller pasting his moves: no key may be lost
    or taken by the wrong prompt."""
    door = make_door(games=1, days=1)
    seed_player_file(door, "06-15-2026")
    set_game_letters(door, 15, 1, in_order)
    dropfile = write_dropfile(door, "DORINFO")
    try:
        call = Call(door, dropfile, faketime="@2026-06-15 12:00:00")
        call.expect("Your Choice")
        keys = "3"
        for i, letter in enumerate(in_order):
            keys += "E" if letter == "*" else ""
            keys += "G" + "".join(column_row(i + 1)) + "Y" if i < 36 else "DY"
        call.send(keys + "Yx")
        call.expect("Returning you to Test BBS", 60)
        checks.check(call.wait_exit(15) == 0, "typed ahead: the call ends with status 0")
        checks.check(b"Sorry" not in call.received and b"Really Quit" not in call.received,
                     "typed ahead: every key reached its own prompt")
        row = player(door, "Jane Caller")
        checks.check(row is not None and row["total"] == 335, "typed ahead: the game scored 335")
        call.close()
    except AssertionError as e:
        checks.check(False, f"typed-ahead call stopped: {e}")
    finally:
        remove_door(door)


run_cases(checks, globals())
