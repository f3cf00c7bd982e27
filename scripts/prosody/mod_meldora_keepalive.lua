-- A player who has been silent for the read time-out (network_settings.read_timeout)
-- is sent a ping; one that brings no answer within meldora_keepalive_answer
-- seconds closes the session, so that a dead or frozen program leaves its
-- rooms and the other players see it go. A whitespace keep-alive would not do:
-- the kernel of a frozen program still takes it.
local st = require "util.stanza";
local new_id = require "util.id".short;

local answer_time = module:get_option_number("meldora_keepalive_answer", 60);

module:hook("c2s-read-timeout", function (event)
	local session = event.session;
	if not session.full_jid then return; end -- not logged in: the plain keep-alive and c2s_timeout
	if session.meldora_ping_pending then return true; end
	session.meldora_ping_pending = true;
	local ping = st.iq({ type = "get", from = module.host, to = session.full_jid, id = "keepalive-" .. new_id() })
		:tag("ping", { xmlns = "urn:xmpp:ping" });
	module:send_iq(ping, nil, answer_time):next(function ()
		session.meldora_ping_pending = nil;
	end, function (err)
		session.meldora_ping_pending = nil;
		-- An error answer is an answer all the same: the program runs.
		if err.condition == "remote-server-timeout" and not session.destroyed then
			session.log("info", "No answer to a ping within %ds: closing the session", answer_time);
			session:close({ condition = "connection-timeout", text = "No answer to a ping" });
		end
	end);
	return true;
end, 10);
