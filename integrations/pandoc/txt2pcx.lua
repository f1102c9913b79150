-- txt2pcx.lua: a pandoc filter that draws every code block of the class txt2pcx
-- (```txt2pcx) as a picture, through the txt2pcx program (on PATH, or $TXT2PCX).
--
--   ```{.txt2pcx def="square" invert="true" format="png" alt="The network"}
--
-- def= a shipped definition file's name (beside the program), or a path with a '/'
-- (relative to the working directory) to a regular file of at most 4 MB inside it;
-- invert=true draws white on black; format=png|svg; alt= the text alternative (default:
-- the diagram's words; when given, the picture's title too); paper=, ink=, scheme= the
-- program's --paper=, --ink=, --scheme= (the metadata fields txt2pcx-paper, txt2pcx-ink,
-- txt2pcx-scheme give them to every block). For a page that follows the reader's dark
-- mode: scheme="auto" (SVG; a PNG keeps the plain colours), or ink="currentColor" for an
-- SVG placed inline. The pictures go to txt2pcx-images/ (PICTURE_DIR below, or
-- the metadata field txt2pcx-dir, as in `pandoc -M txt2pcx-dir=pictures`: a relative
-- folder inside the working directory), each named by a hash of what makes it, so an
-- unchanged diagram is not drawn again. A diagram the program refuses, one larger than
-- the limits below, and every other failure stay a code block, with a warning on
-- standard error; the document is built all the same.

-- HTML outputs take SVG by default, which stays sharp at every zoom; false draws PNG
-- everywhere (for a txt2pcx older than its SVG writer).
local SVG_FOR_HTML = true
-- Where the pictures go: a folder inside the working directory, relative to it.
local PICTURE_DIR = "txt2pcx-images"
-- The largest diagram drawn, in lines and in characters a line (the environment
-- variables TXT2PCX_MAX_LINES and TXT2PCX_MAX_COLUMNS change them for a run).
local MAX_LINES, MAX_COLUMNS = 500, 500
-- A definition file is read whole to name the pictures; a larger one is refused.
local MAX_DEFINITION_BYTES = 4 * 1024 * 1024
-- The one reason given for every definition file a document may not name, whatever the
-- file is and whether it exists: a document learns nothing of the machine from it.
local DEFINITION_REFUSED = "def= names no definition file this document may use (a shipped " ..
  "file's name, or a regular file of at most 4 MB inside the document's folder)"

local picture_dir = PICTURE_DIR
local picture_dir_asked

local function default_format()
  if SVG_FOR_HTML and FORMAT:match("html") then return "svg" end
  return "png"
end

local function readable(path)
  local f = io.open(path, "rb")
  if f then f:close() end
  return f ~= nil
end

local function read_bytes(path, count)
  local f = io.open(path, "rb")
  if not f then return nil end
  local bytes = f:read(count or "a")
  f:close()
  return bytes
end

local function document_name()
  local files = PANDOC_STATE.input_files
  if #files == 0 or (#files == 1 and files[1] == "-") then return "(standard input)" end
  return table.concat(files, ", ")
end

-- Whether a character belongs to a word: an ASCII letter or digit, or a letter beyond
-- ASCII; punctuation, arrows, box characters, blocks, shapes and symbols do not.
local function word_character(code)
  if code < 128 then return string.char(code):match("%w") ~= nil end
  if code < 0xC0 or code == 0xD7 or code == 0xF7 then return false end
  return not ((code >= 0x2000 and code <= 0x2BFF) or (code >= 0x3000 and code <= 0x303F) or
              (code >= 0xE000 and code <= 0xF8FF) or (code >= 0xFE00 and code <= 0xFE0F) or
              (code >= 0x1F000 and code <= 0x1FAFF))
end

-- The text alternative of a diagram without alt=: its words in reading order (the lines,
-- box characters and arrows left out, and a lone "v", an arrowhead), or "diagram".
local function default_alt(text)
  local words, word = {}, {}
  local function finish()
    local done = table.concat(word)
    if done ~= "" and done ~= "v" then words[#words + 1] = done end
    word = {}
  end
  local ok = pcall(function()
    for _, code in utf8.codes(text) do
      if word_character(code) then word[#word + 1] = utf8.char(code) else finish() end
    end
  end)
  finish()
  if not ok or #words == 0 then return "diagram" end
  return table.concat(words, " ")
end

local function warn(block_text, message)
  io.stderr:write(string.format('[WARNING] %s: txt2pcx diagram "%s" not drawn: %s\n',
                                document_name(), block_text:match("^[^\n]*"), message))
end

-- A file that can be run, as a shell takes it from PATH: not a folder, and executable
-- (test(1) asks the system, which knows the permissions).
local function runnable(path)
  if not readable(path) then return false end
  return pcall(pandoc.pipe, "test", {"-f", path}, "") and pcall(pandoc.pipe, "test", {"-x", path}, "")
end

-- The program, found once: its real path (the program looks for its definition
-- files beside its real file, so a link on PATH is followed) and the hash of its
-- bytes, which goes into every picture's name so that another program, even one of the
-- same size, draws afresh.
local program
local function find_program()
  if program ~= nil then return program end
  program = false
  local path = os.getenv("TXT2PCX")
  if path == nil or path == "" then
    path = nil
    for dir in (os.getenv("PATH") or ""):gmatch("[^:]*") do
      local candidate = pandoc.path.join({dir == "" and "." or dir, "txt2pcx"})
      if runnable(candidate) then path = candidate; break end
    end
  end
  if path == nil or not readable(path) then return program end
  local ok, real = pcall(pandoc.pipe, "readlink", {"-f", "--", path}, "")
  real = ok and real:gsub("\n$", "") or path
  local bytes = read_bytes(real)
  if bytes == nil then return program end
  program = {path = real, dir = pandoc.path.directory(real), hash = pandoc.utils.sha1(bytes)}
  return program
end

-- A path made absolute with every link followed (its last part need not exist), or nil.
local function canonical(path)
  local ok, real = pcall(pandoc.pipe, "readlink", {"-m", "--", path}, "")
  if not ok then return nil end
  return (real:gsub("\n$", ""))
end

local working_dir
local function inside_working_dir(path)
  working_dir = working_dir or canonical(pandoc.system.get_working_directory())
  local real = path and canonical(path)
  if not working_dir or not real then return false end
  return real == working_dir or real:sub(1, #working_dir + 1) == (working_dir:gsub("/$", "")) .. "/"
end

-- The size of the regular file a path leads to, or nil for anything else (nothing
-- there, a folder, a device, a FIFO). Nothing is opened, and nothing is said on
-- standard error: test(1) says nothing, and stat(1) is asked only about a regular file.
local function regular_file_size(path)
  if not pcall(pandoc.pipe, "test", {"-f", path}, "") then return nil end
  local ok, out = pcall(pandoc.pipe, "stat", {"-L", "--printf=%s", "--", path}, "")
  return ok and tonumber(out) or nil
end

-- The program adds ".def" to a name without any '.'; a bare name lies beside the
-- program; a path is relative to the working directory and must lead, links followed,
-- to a file inside it. Returns the path to give the program (joined, not normalized,
-- so that it keeps its '.' and the program adds nothing more), or nil when the
-- document may not name it: nothing is read before that is settled.
local definition_paths = {}
local function checked_definition_path(prog, def)
  local path
  if def == nil then
    local base = pandoc.path.filename(prog.path)
    local stem = base:match("^(.*)%.[^.]*$")
    path = pandoc.path.join({prog.dir, (stem or base) .. ".def"})
  else
    if def == "" or def:find("\0", 1, true) then return nil end
    if not def:find(".", 1, true) then def = def .. ".def" end
    if not def:find("/", 1, true) then
      if def == "." or def == ".." then return nil end
      path = pandoc.path.join({prog.dir, def})
    else
      if pandoc.path.is_absolute(def) then return nil end
      path = pandoc.path.join({pandoc.system.get_working_directory(), def})
      if not inside_working_dir(path) then return nil end
    end
  end
  local size = regular_file_size(path)
  if not size or size > MAX_DEFINITION_BYTES then return nil end
  return path
end

local function definition_path(prog, def)
  local key = def == nil and "\0default" or def
  if definition_paths[key] == nil then
    definition_paths[key] = checked_definition_path(prog, def) or false
  end
  return definition_paths[key] or nil
end

local definition_hashes = {}
local function definition_hash(path)
  if definition_hashes[path] == nil then
    local bytes = read_bytes(path, MAX_DEFINITION_BYTES + 1)
    definition_hashes[path] = bytes and #bytes <= MAX_DEFINITION_BYTES and
                              pandoc.utils.sha1(bytes) or false
  end
  return definition_hashes[path]
end

-- A whole number from the environment, else the default.
local function limit(variable, default)
  local value = tonumber(os.getenv(variable) or "")
  if value and value >= 1 and value == math.floor(value) then return value end
  return default
end

-- nil, or the reason a text is too large to draw.
local function size_refusal(text)
  local max_lines = limit("TXT2PCX_MAX_LINES", MAX_LINES)
  local max_columns = limit("TXT2PCX_MAX_COLUMNS", MAX_COLUMNS)
  local lines, columns = 0, 0
  for line in text:gmatch("([^\n]*)\n") do
    lines = lines + 1
    columns = math.max(columns, utf8.len(line) or #line)
  end
  if lines <= max_lines and columns <= max_columns then return nil end
  return string.format("the diagram has %d lines of up to %d characters, more than the " ..
                       "limit of %d lines of %d", lines, columns, max_lines, max_columns)
end

-- The picture folder, settled once: PICTURE_DIR or the metadata's, relative and inside
-- the working directory. nil and the reason when there is none to write to.
local picture_dir_checked
local function picture_folder()
  if picture_dir_checked == nil then
    picture_dir_checked = false
    if picture_dir_asked ~= nil then
      local asked = picture_dir_asked
      if asked ~= "" and not asked:find("\0", 1, true) and pandoc.path.is_relative(asked) and
         inside_working_dir(pandoc.path.join({pandoc.system.get_working_directory(), asked})) then
        picture_dir = asked
      else
        io.stderr:write(string.format("[WARNING] %s: txt2pcx-dir is a relative folder inside " ..
                                      "the working directory; the pictures go to %s\n",
                                      document_name(), picture_dir))
      end
    end
    picture_dir_checked = inside_working_dir(pandoc.path.join({pandoc.system.get_working_directory(),
                                                               picture_dir}))
  end
  if picture_dir_checked then return picture_dir end
  return nil, "the picture folder " .. picture_dir .. " leads outside the working directory"
end

-- The program's error line is the last line it prints; the hints it gives on standard
-- error ("txt2pcx: file: what went wrong"), merged into the output by draw, follow in
-- brackets without the name of the text, a temporary file here. Warnings are left out.
local function last_line(output, status, text_file)
  local line, hints = "", {}
  for l in (output or ""):gmatch("[^\r\n]+") do
    local hint = l:match("^txt2pcx: (.*)")
    if not hint then
      line = l
    elseif text_file and hint:sub(1, #text_file + 2) == text_file .. ": " then
      hint = hint:sub(#text_file + 3)
      if not hint:match("^warning: ") then hints[#hints + 1] = hint end
    else
      hints[#hints + 1] = hint
    end
  end
  local joined = table.concat(hints, "; ")
  if line ~= "" then return line .. (joined ~= "" and " (" .. joined .. ")" or "") end
  if joined ~= "" then return joined end
  return "no picture written" .. (status and " (exit status " .. tostring(status) .. ")" or "")
end

-- Writes a new file whole, or removes what it wrote (a full disk leaves nothing).
local function write_file(path, bytes)
  local f = io.open(path, "wb")
  if not f then return false end
  local ok = f:write(bytes)
  if f:close() and ok ~= nil then return true end
  os.remove(path)
  return false
end

-- A suffix no other drawing uses, in this run or in another run at the same time.
local run_token, drawings = nil, 0
local function unique_suffix()
  if run_token == nil then
    local noise = read_bytes("/dev/urandom", 16) or ""
    run_token = pandoc.utils.sha1(noise .. tostring({}) .. os.time() .. os.clock()):sub(1, 12)
  end
  drawings = drawings + 1
  return run_token .. "-" .. drawings
end

-- The look's settings for every block (metadata txt2pcx-paper, txt2pcx-ink,
-- txt2pcx-scheme), read by the Meta filter.
local look_settings = {}

-- The program's long options for a block's look, as the Python integrations make them
-- (merged_look): its colours and scheme, else the settings; its alt= as the title,
-- control characters made blanks.
local function look_of(attributes)
  local options = {}
  local scheme = attributes.scheme or look_settings.scheme
  for _, name in ipairs({"paper", "ink", "scheme"}) do
    -- The settings' colours stay out where the scheme is auto, which chooses its own.
    local value = attributes[name]
    if (value == nil or value == "") and (name == "scheme" or scheme ~= "auto") then value = look_settings[name] end
    if value and value ~= "" then table.insert(options, "--" .. name .. "=" .. value) end
  end
  if attributes.alt and attributes.alt ~= "" then
    local title = attributes.alt:gsub("[%z\1-\31\127]", " "):gsub("\194[\128-\159]", " ")
    table.insert(options, "--title=" .. title)
  end
  return options
end

-- What a block asks for: its text, definition file, option, format and picture; or
-- nil and the reason it cannot be drawn.
local function plan_of(block)
  local attributes = block.attributes
  local invert = attributes.invert
  local format = attributes.format and attributes.format:lower() or default_format()
  if invert ~= nil and invert ~= "true" and invert ~= "false" then
    return nil, 'invert= is true or false, not "' .. invert .. '"'
  end
  if format ~= "png" and format ~= "svg" then
    return nil, 'format= is png or svg, not "' .. format .. '"'
  end
  local prog = find_program()
  if not prog then return nil, "the txt2pcx program is not on PATH (or named by $TXT2PCX)" end
  -- The block's text as written, in UTF-8, with a line end after its last line.
  local text = block.text:match("\n$") and block.text or block.text .. "\n"
  local too_large = size_refusal(text)
  if too_large then return nil, too_large end
  local folder, no_folder = picture_folder()
  if not folder then return nil, no_folder end
  local def_path = definition_path(prog, attributes.def)
  local def_hash = def_path and definition_hash(def_path)
  if not def_hash then return nil, DEFINITION_REFUSED end
  local plan = {prog = prog, text = text, def_path = def_path, invert = invert == "true",
                format = format, look = look_of(attributes)}
  -- What makes the picture; the format is the name's extension. The same key as the
  -- Python integrations', so the names agree (tests/e2e/test_integration_names.py).
  local key = {"txt2pcx picture 2", prog.hash, def_hash, tostring(plan.invert), text}
  if #plan.look > 0 then
    table.insert(key, "look")
    for _, option in ipairs(plan.look) do table.insert(key, option) end
  end
  plan.name = pandoc.utils.sha1(table.concat(key, "\0"))
  plan.picture = pandoc.path.join({folder, plan.name .. "." .. format})
  return plan
end

-- The program's parameters for a plan, drawing into part.
local function parameters_of(plan, text_file, part)
  local parameters = {text_file, part, plan.def_path}
  if plan.invert then table.insert(parameters, "/i") end
  for _, option in ipairs(plan.look) do
    -- A PNG has no scheme and no page colour.
    if plan.format == "svg" or (option ~= "--scheme=auto" and option ~= "--ink=currentColor") then
      table.insert(parameters, option)
    end
  end
  return parameters
end

-- Writes the plan's text under a unique name in the picture folder; returns the names
-- of the text and of the picture to draw, or nil and the reason.
local function start_drawing(plan)
  local stem = pandoc.path.join({picture_dir, plan.name .. "-" .. unique_suffix()})
  local text_file, part = stem .. ".txt", stem .. "." .. plan.format
  if not write_file(text_file, plan.text) then
    pcall(pandoc.pipe, "mkdir", {"-p", "--", picture_dir}, "")
    if not write_file(text_file, plan.text) then return nil, "cannot write " .. text_file end
  end
  return text_file, part
end

-- Takes the drawn part as the plan's picture (renamed, so that a name in the folder is
-- always a whole picture); returns nil and the reason when there is none to take.
local function finish_drawing(plan, part, output)
  local reason
  if not readable(part) then
    reason = output
  elseif plan.format == "svg" and (read_bytes(part, 1) or "") ~= "<" then
    reason = "this txt2pcx does not write SVG"
  end
  if not reason then
    local renamed, rename_error = os.rename(part, plan.picture)
    if renamed then return plan.picture end
    reason = rename_error
  end
  os.remove(part)
  return nil, reason
end

-- Runs the program on one plan; returns the picture's path, or nil and the reason
-- (the program's own error line where it has one).
local function draw(plan)
  local text_file, part = start_drawing(plan)
  if not text_file then return nil, part end
  -- Through sh, for the program's standard error with its output: no shell reads the
  -- words, which sh hands on as "$0" "$@".
  local words = parameters_of(plan, text_file, part)
  table.insert(words, 1, plan.prog.path)
  table.insert(words, 1, 'exec "$0" "$@" 2>&1')
  table.insert(words, 1, "-c")
  local ok, err = pcall(pandoc.pipe, "sh", words, "")
  os.remove(text_file)
  local output
  if not ok then
    output = type(err) == "table" and last_line(err.output, err.error_code, text_file) or tostring(err)
    -- A run that failed while writing (a full disk) leaves the part it wrote: never a
    -- picture.
    os.remove(part)
  else
    output = last_line(err, nil, text_file)
  end
  return finish_drawing(plan, part, output)
end

-- Every diagram to draw is drawn before the blocks are replaced, several at a time:
-- starting a program dominates a drawing, and one start after the other would leave
-- the other processors idle. xargs starts the program with argument lists read as
-- NUL-separated words (no shell); a drawing that fails there is drawn again alone,
-- for its own error line.
local pending, pending_count = {}, 0
-- A whole picture ends with PNG's IEND chunk, or near its end the SVG document's
-- closing tag.
local function whole(bytes, format)
  if format == "png" then return bytes:sub(-12) == "\0\0\0\0IEND\174\66\96\130" end
  return bytes:sub(-16):find("</svg>", 1, true) ~= nil
end

local function note_pending(block)
  if not block.classes:includes("txt2pcx") then return nil end
  local ok, plan = pcall(plan_of, block)
  if ok and plan and not pending[plan.picture] and not readable(plan.picture) then
    pending[plan.picture] = plan
    pending_count = pending_count + 1
  end
  return nil
end

local function processors()
  local count = 0
  for line in (read_bytes("/proc/cpuinfo") or ""):gmatch("[^\n]+") do
    if line:match("^processor%s*:") then count = count + 1 end
  end
  return count > 0 and count or 4
end

local started = {}
local function draw_all_pending()
  if pending_count < 2 then return nil end
  -- Lists of drawings by their number of parameters, which xargs takes as one run each.
  local words = {}
  for _, plan in pairs(pending) do
    local text_file, part = start_drawing(plan)
    if text_file then
      local parameters = parameters_of(plan, text_file, part)
      for _, word in ipairs(parameters) do
        if word:find("\0", 1, true) then parameters = nil; break end
      end
      if parameters then
        words[#parameters] = words[#parameters] or {}
        for _, word in ipairs(parameters) do table.insert(words[#parameters], word) end
        table.insert(started, {plan = plan, text_file = text_file, part = part})
      else
        os.remove(text_file)
      end
    end
  end
  local workers = tostring(processors())
  for count, list in pairs(words) do
    if #list > 0 then
      pcall(pandoc.pipe, "xargs", {"-0", "-r", "-x", "-n", tostring(count), "-P", workers, "--",
                                   started[1].plan.prog.path}, table.concat(list, "\0") .. "\0")
    end
  end
  -- xargs does not say which run failed: a picture is taken only when it is whole (a
  -- run stopped by a full disk leaves a part without its end).
  for _, drawing in ipairs(started) do
    os.remove(drawing.text_file)
    local bytes = read_bytes(drawing.part)
    if bytes and whole(bytes, drawing.plan.format) then
      finish_drawing(drawing.plan, drawing.part, "")
    else
      os.remove(drawing.part)
    end
  end
  return nil
end

-- A failure here leaves the drawing to each block, one by one, with its own warning,
-- and no text or part behind.
local function draw_pending()
  if not pcall(draw_all_pending) then
    for _, drawing in ipairs(started) do
      os.remove(drawing.text_file)
      os.remove(drawing.part)
    end
  end
  started = {}
  return nil
end

local function picture_of(block)
  local plan, reason = plan_of(block)
  if not plan then return nil, reason end
  if readable(plan.picture) then return plan.picture end
  return draw(plan)
end

local function code_block(block)
  if not block.classes:includes("txt2pcx") then return nil end
  -- Every failure is a warning, and the document is built all the same.
  local ok, picture, reason = pcall(picture_of, block)
  if not ok then picture, reason = nil, tostring(picture) end
  if not picture then
    warn(block.text, reason)
    return nil
  end
  local alt = block.attributes.alt or default_alt(block.text)
  return pandoc.Para({pandoc.Image({pandoc.Str(alt)}, picture, "",
                                   pandoc.Attr(block.identifier))})
end

return {
  {Meta = function(meta)
    if meta["txt2pcx-dir"] ~= nil then picture_dir_asked = pandoc.utils.stringify(meta["txt2pcx-dir"]) end
    for _, name in ipairs({"paper", "ink", "scheme"}) do
      if meta["txt2pcx-" .. name] ~= nil then look_settings[name] = pandoc.utils.stringify(meta["txt2pcx-" .. name]) end
    end
  end},
  {CodeBlock = note_pending, Pandoc = draw_pending},
  {CodeBlock = code_block},
}
